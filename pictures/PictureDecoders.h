#pragma once
// The format decoders behind LoadPicture. Each takes the whole file and answers a picture in
// QImage::Format_ARGB32 or a null image; none of them allocates the picture before its declared
// size has passed PictureSizeAllowed.

#include <QByteArray>
#include <QImage>

// No side may exceed this: it keeps every row's byte count far inside int, whatever the height.
constexpr long long MaxPictureSide = 1 << 18;

// True when a picture of this size may be allocated at all.
bool PictureSizeAllowed(long long width, long long height);

QImage DecodeJpeg(const QByteArray& bytes);
QImage DecodePng(const QByteArray& bytes);
QImage DecodeBmp(const QByteArray& bytes);
