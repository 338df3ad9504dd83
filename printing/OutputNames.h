#pragma once
// Names of the files a run writes: a series that never overwrites its own earlier files, and file
// names made from the text of a cell; whether a PDF file got written to its end, and what to say
// about a file that did not.

#include <QString>
#include <QStringList>

#include "files/SafeFile.h"  // CannotWriteFileMessage

#include <vector>

// The n-th file of a series: n = 1 is the path itself, then "证书-2.pdf", "证书-3.pdf" … beside it.
QString NumberedFileName(const QString& path, int n);

// A cell's text as the stem of a file name: each character a file name cannot hold (on this
// system or on the ones a certificate is mailed to: / \ : * ? " < > | and control characters)
// becomes "_", blanks and dots at either end go, a device name (CON, NUL, COM1 …) gets a "_"
// after it, and the stem is held to 80 characters. Empty when nothing is left.
QString FileNameStem(const QString& text);

// One file name per stem, `suffix` added (".pdf"): a stem met before, letter case aside, is
// numbered "张三-2", "张三-3" …; an empty stem is named "第r条" after its record number.
QStringList UniqueFileNames(const QStringList& stems, const std::vector<int>& records, const QString& suffix);

// Whether the file ends as a PDF file written to its end does ("%%EOF" in its last bytes). Qt's
// PDF writer ends its painter well on a full disk; the file then ends short, or holds nothing.
bool WrittenToItsEnd(const QString& pdfPath);
