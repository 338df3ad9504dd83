// LoadPicture on arbitrary bytes: whatever comes in, the decoders answer a picture within the
// limits or none, and never read or write outside their buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pictures/Pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QImage picture = LoadPicture(bytes);
    if (picture.isNull()) return 0;
    if (picture.format() != QImage::Format_ARGB32) std::abort();
    if (static_cast<long long>(picture.width()) * picture.height() > MaxPicturePixels) std::abort();
    // Read every row so that a row the decoder never wrote shows up as uninitialised use or a
    // wrong size as an out-of-bounds read.
    unsigned sum = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const uchar* line = picture.constScanLine(y);
        for (qsizetype x = 0; x < picture.bytesPerLine(); x += 97) sum += line[x];
    }
    volatile unsigned sink = sum;
    (void)sink;
    return 0;
}
