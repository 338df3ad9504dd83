#pragma once
// Finishing a PDF file Qt's writer has just written: every PDF file the program writes (batch
// files, a file per record, a certificate or the alignment page printed to a file) ends here. A
// print queue's spool file does not: no one reads its text.
//
// Qt's writer gives each font a ToUnicode map made backwards from the font's cmap: each glyph is
// named after the first code point below U+10000 that maps to it. In CJK fonts the Kangxi
// radicals (U+2F00…) share their glyphs with the ideographs and come first, so 月 日 一 子 田 鼓
// extract as ⽉ ⽇ ⼀ ⼦ ⽥ ⿎, and a glyph reached only from beyond U+FFFF (𠮷) extracts as
// nothing. The file is given, as an incremental update (the ToUnicode streams written again, a new
// cross-reference section and trailer pointing back to Qt's), the characters the pages actually
// drew, as DrawnText noted them.
//
// The glyph numbering of each font's subset is Qt's (glyphs in the order first drawn, 0 first);
// DrawnText keeps that order. A font whose numbering does not agree with every name Qt gave its
// glyphs keeps Qt's names, each put right glyph by glyph where the drawn characters say what the
// glyph stands for, and radicals named for their ideographs where they do not.

#include <QString>

class DrawnText;

// Whether the file got written to its end; then its text layer is mended. False when the file is
// cut short or the update could not be written to its end (the file is then cut back to what Qt
// wrote). A file in a form this does not know is left as it is.
bool FinishPdfFile(const QString& path, const DrawnText& drawn);
