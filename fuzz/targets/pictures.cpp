// LoadPicture and LoadPictureFor on arbitrary bytes: whatever comes in, the decoders answer a
// picture within the limits or none (with a reason), never read or write outside their buffers,
// and the reduced decode agrees with the full one on whether there is a picture and its shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pictures/PictureDecoders.h"
#include "pictures/Pictures.h"

namespace {
// Reads every row so that a row the decoder never wrote shows up as uninitialised use or a
// wrong size as an out-of-bounds read.
void Touch(const QImage& picture) {
    unsigned sum = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const uchar* line = picture.constScanLine(y);
        for (qsizetype x = 0; x < picture.bytesPerLine(); x += 97) sum += line[x];
    }
    volatile unsigned sink = sum;
    (void)sink;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QImage picture = LoadPicture(bytes);
    if (!picture.isNull()) {
        if (picture.format() != QImage::Format_ARGB32) std::abort();
        if (static_cast<long long>(picture.width()) * picture.height() > MaxPicturePixels) std::abort();
        Touch(picture);
    }

    // Bounds from the input's last byte: from 1 x 1 up to larger than most inputs' pictures, and
    // of any shape.
    const int shape = size > 0 ? data[size - 1] : 0;
    const QSize atMost(1 + (shape & 0x0F) * 5, 1 + (shape >> 4) * 5);
    const PictureLoad reduced = LoadPictureFor(bytes, atMost);
    if (reduced.picture.isNull() == reduced.reason.isEmpty()) std::abort();
    if (reduced.picture.isNull()) {
        if (!picture.isNull()) std::abort();
        return 0;
    }
    if (picture.isNull()) std::abort();
    if (reduced.picture.format() != QImage::Format_ARGB32) std::abort();
    if (reduced.picture.size() != FittedSize(picture.size(), atMost)) std::abort();
    Touch(reduced.picture);
    return 0;
}
