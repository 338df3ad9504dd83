#pragma once
// Pictures and helpers the printing tests share.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

// A seal as the program expects one: a red disc filling a square of pure white.
inline constexpr QRgb SealRed = 0xFFDC0000;  // RGB(220, 0, 0)
QByteArray MakeSealPng(int size);
// Writes the bytes to `path`; false when that fails.
bool WriteFile(const QString& path, const QByteArray& bytes);
QString ScratchDirectory();  // TESSALY_TEST_TMP, created when missing

inline bool IsRed(QRgb pixel) { return qRed(pixel) > 170 && qGreen(pixel) < 90 && qBlue(pixel) < 90; }
inline bool IsBlack(QRgb pixel) { return qRed(pixel) < 90 && qGreen(pixel) < 90 && qBlue(pixel) < 90; }
