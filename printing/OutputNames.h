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
// and half a character (a surrogate without its partner) becomes "_"; characters no one sees
// (direction overrides, zero-width spaces, format characters of any kind) are taken out; the
// rest is put in composed form (NFC); blanks and dots at either end go, a device name (CON,
// NUL.tar, com1.txt …) gets a "_" after its device part, and the stem is held to 80 characters.
// Empty when nothing is left.
QString FileNameStem(const QString& text);

// One file name per stem, `suffix` added (".pdf"): names are told apart as a system folding
// case and composition would tell them, so that no two records ever share a file: a stem met
// before is numbered "张三-2", "张三-3" …; an empty stem is named "第r条" after its record number.
QStringList UniqueFileNames(const QStringList& stems, const std::vector<int>& records, const QString& suffix);

// Whether the file ends as a PDF file written to its end does ("%%EOF" in its last bytes). Qt's
// PDF writer ends its painter well on a full disk; the file then ends short, or holds nothing.
bool WrittenToItsEnd(const QString& pdfPath);
