/*
 * Gives the decoder tests their pixel helpers: Describe writes a pixel's four channels for failure
 * messages, Near compares two pixels within a tolerance, and IsOpaqueArgb32 checks the format and
 * every pixel's alpha.
 */
#pragma once
// Comparisons shared by the decoder tests.

#include <QImage>
#include <QString>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

inline std::string Describe(QRgb c) {
    return QStringLiteral("(%1,%2,%3,a%4)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).arg(qAlpha(c)).toStdString();
}

// Each of red, green, blue and alpha may differ by at most tolerance, so 0 demands equality; red
// 200 against 208 passes at 8 and fails at 7.
inline bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

// The picture is ARGB32 and fully opaque.
inline ::testing::AssertionResult IsOpaqueArgb32(const QImage& picture) {
    // The format is checked before any pixel is read, and the first pixel whose alpha is not 255
    // ends the scan with its coordinates.
    if (picture.format() != QImage::Format_ARGB32)
        return ::testing::AssertionFailure() << "format " << static_cast<int>(picture.format());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) != 255)
                return ::testing::AssertionFailure() << "alpha " << qAlpha(picture.pixel(x, y)) << " at " << x << ","
                                                     << y;
    return ::testing::AssertionSuccess();
}
