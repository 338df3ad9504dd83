#pragma once
// Picture decoding: JPEG (libjpeg-turbo), PNG (libpng) and BMP (ours), recognised by their
// leading bytes. Empty, unknown, truncated or corrupt bytes give no picture (a null QImage),
// and so does a picture above MaxPicturePixels, refused before anything is allocated.

#include <QByteArray>
#include <QImage>

constexpr long long MaxPicturePixels = 100'000'000;

// The decoded picture in QImage::Format_ARGB32 (opaque pictures have alpha 255), or a null image.
QImage LoadPicture(const QByteArray& bytes);
