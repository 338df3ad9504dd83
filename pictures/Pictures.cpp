/*
 * Turns picture bytes into an upright ARGB32 image. Decode picks a decoder from the leading bytes
 * alone, then normalises its result so that a picture and a fault never come back together.
 * Upright turns or mirrors the picture by the orientation the decoder reported. The two public
 * loaders differ only in the size bound they pass down and in whether a fault becomes text for the
 * user.
 */
#include "pictures/Pictures.h"

#include <algorithm>
#include <cstring>

#include "pictures/PictureDecoders.h"

bool PictureSizeAllowed(long long width, long long height) {
    // Zero and negative sides are refused as well as oversized ones, and both sides are bounded
    // before their product is taken.
    if (width <= 0 || height <= 0) return false;
    if (width > MaxPictureSide || height > MaxPictureSide) return false;
    return width * height <= MaxPicturePixels;
}

QSize FittedSize(QSize size, QSize atMost) {
    const long long width = size.width(), height = size.height();
    // A side of atMost that is 0 or less is replaced by the picture's own side, so it can never
    // force a reduction.
    const long long maxWidth = atMost.width() > 0 ? atMost.width() : width;
    const long long maxHeight = atMost.height() > 0 ? atMost.height() : height;
    if (width <= maxWidth && height <= maxHeight) return size;
    // Example: 4000x3000 into 800x800 gives 3,200,000 >= 2,400,000, so the width keeps 800 and the
    // height is (4,800,000 + 4000) / 8000 = 600. Adding width before dividing by 2 * width rounds
    // half up.
    long long fittedWidth = maxWidth, fittedHeight = maxHeight;
    // The side that meets its bound first keeps it; the other follows the aspect, rounded.
    if (width * maxHeight >= height * maxWidth)
        fittedHeight = (2 * height * maxWidth + width) / (2 * width);
    else
        fittedWidth = (2 * width * maxHeight + height) / (2 * height);
    // The clamp keeps at least one pixel per side: 10000x1 into 100x100 computes a height of (200
    // + 10000) / 20000 = 0, which becomes 1.
    return QSize(static_cast<int>(std::clamp(fittedWidth, 1LL, maxWidth)),
                 static_cast<int>(std::clamp(fittedHeight, 1LL, maxHeight)));
}

QImage Upright(const QImage& stored, int orientation) {
    if (orientation < 2 || orientation > 8 || stored.isNull()) return stored;
    const int w = stored.width(), h = stored.height();
    const bool swap = OrientationSwapsSides(orientation);
    // Orientations 5 to 8 turn by a quarter, so the result swaps width and height.
    QImage upright(swap ? h : w, swap ? w : h, stored.format());
    // If the result cannot be allocated, the caller gets a null image rather than the unturned
    // one.
    if (upright.isNull()) return {};
    // For each pixel (x, y) of the upright picture, the stored pixel that shows there. The
    // orientation names where the stored first row and first column belong: 2 top/right,
    // 3 bottom/right, 4 bottom/left, 5 left/top, 6 right/top, 7 right/bottom, 8 left/bottom.
    for (int y = 0; y < upright.height(); ++y) {
        // Pixels are read and written as 32-bit QRgb, so stored must be a 32-bit format such as
        // the decoders' ARGB32.
        auto* out = reinterpret_cast<QRgb*>(upright.scanLine(y));
        for (int x = 0; x < upright.width(); ++x) {
            int sx = x, sy = y;
            switch (orientation) {
                case 2: sx = w - 1 - x; break;
                case 3: sx = w - 1 - x; sy = h - 1 - y; break;
                case 4: sy = h - 1 - y; break;
                case 5: sx = y; sy = x; break;
                // Example for 6 with a 4x3 stored picture: the result is 3x4, and its top-left
                // pixel comes from stored column 0, row 2.
                case 6: sx = y; sy = h - 1 - x; break;
                case 7: sx = w - 1 - y; sy = h - 1 - x; break;
                case 8: sx = w - 1 - y; sy = x; break;
            }
            out[x] = reinterpret_cast<const QRgb*>(stored.constScanLine(sy))[sx];
        }
    }
    return upright;
}

namespace {
bool StartsWith(const QByteArray& bytes, const char* signature, qsizetype length) {
    return bytes.size() >= length && std::equal(signature, signature + length, bytes.constData());
}

DecodedPicture Decode(const QByteArray& bytes, QSize atMost) {
    // The file name's extension is never consulted: users rename files, and a seal saved as
    // .jpg that is really a PNG must still draw.
    if (bytes.isEmpty()) return {{}, PictureFault::Empty};
    DecodedPicture decoded;
    if (StartsWith(bytes, "\xFF\xD8\xFF", 3))
        decoded = DecodeJpeg(bytes, atMost);
    else if (StartsWith(bytes, "\x89PNG\r\n\x1A\n", 8))
        decoded = DecodePng(bytes, atMost);
    else if (StartsWith(bytes, "BM", 2))
        decoded = DecodeBmp(bytes, atMost);
    else
        return {{}, PictureFault::NotAPicture};
    // A decoder that returns no picture without naming a fault is counted as Damaged.
    if (decoded.picture.isNull() && decoded.fault == PictureFault::None) decoded.fault = PictureFault::Damaged;
    // Any fault discards a partial picture, so callers see a picture or a fault, never both.
    if (decoded.fault != PictureFault::None) decoded.picture = QImage();
    return decoded;
}

QString Reason(PictureFault fault) {
    switch (fault) {
        case PictureFault::None:
            return {};
        case PictureFault::Empty:
            return QStringLiteral("图片文件是空的");
        case PictureFault::NotAPicture:
            return QStringLiteral("不是支持的图片格式（JPG、PNG、BMP）");
        case PictureFault::Damaged:
            return QStringLiteral("图片已损坏");
        case PictureFault::TooLarge:
            return QStringLiteral("图片过大");
        case PictureFault::TooManyScans:
            return QStringLiteral("图片扫描层数过多");
        case PictureFault::Unsupported:
            return QStringLiteral("不支持这种图片编码");
    }
    // Reached only for a value outside the listed faults; it gets the Damaged text.
    return QStringLiteral("图片已损坏");
}
}  // namespace

QImage LoadPicture(const QByteArray& bytes) {
    // QSize() has sides of -1, which FittedSize treats as no bound, so the picture comes at full
    // size. A fault is dropped and shows only as a null image.
    const DecodedPicture decoded = Decode(bytes, QSize());
    return Upright(decoded.picture, decoded.orientation);
}

PictureLoad LoadPictureFor(const QByteArray& bytes, QSize atMost) {
    const DecodedPicture decoded = Decode(bytes, atMost);
    if (decoded.fault != PictureFault::None) return {QImage(), Reason(decoded.fault)};
    return {Upright(decoded.picture, decoded.orientation), QString()};
}
