#pragma once
// Picture decoding: JPEG (libjpeg-turbo), PNG (libpng) and BMP (ours), recognised by their
// leading bytes. Empty, unknown, truncated or corrupt bytes give no picture (a null QImage),
// and so does a picture above MaxPicturePixels, refused before anything is allocated. A JPEG
// that says (EXIF) it was stored turned or mirrored comes out upright.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

constexpr long long MaxPicturePixels = 100'000'000;

// The decoded picture at its full size in QImage::Format_ARGB32 (opaque pictures have alpha
// 255), or a null image.
QImage LoadPicture(const QByteArray& bytes);

// The picture, decoded at no more than the pixels the use needs (aspect kept, never enlarged by
// the decoder), or why it cannot be used: a short reason in Chinese for the user, empty when
// there is a picture. A large picture is reduced while it is decoded (a JPEG through the
// decoder's own scaling), so that it never takes its full size in memory. A side of `atMost` of
// 0 or less sets no bound on that side.
struct PictureLoad {
    QImage picture;  // QImage::Format_ARGB32, or null
    QString reason;
};
PictureLoad LoadPictureFor(const QByteArray& bytes, QSize atMost);
