#include "pictures/Pictures.h"

#include "pictures/PictureDecoders.h"

bool PictureSizeAllowed(long long width, long long height) {
    if (width <= 0 || height <= 0) return false;
    if (width > MaxPictureSide || height > MaxPictureSide) return false;
    return width * height <= MaxPicturePixels;
}

namespace {
bool StartsWith(const QByteArray& bytes, const char* signature, qsizetype length) {
    return bytes.size() >= length && std::equal(signature, signature + length, bytes.constData());
}
}  // namespace

QImage LoadPicture(const QByteArray& bytes) {
    // The file name's extension is never consulted: users rename files, and a seal saved as
    // .jpg that is really a PNG must still draw.
    if (StartsWith(bytes, "\xFF\xD8\xFF", 3)) return DecodeJpeg(bytes);
    if (StartsWith(bytes, "\x89PNG\r\n\x1A\n", 8)) return DecodePng(bytes);
    if (StartsWith(bytes, "BM", 2)) return DecodeBmp(bytes);
    return {};
}
