// PNG through libpng. Its errors jump back to the setjmp here (libpng's own longjmp), so a broken
// file is just "no picture"; warnings are dropped.
#include <png.h>

#include <cstring>

#include "pictures/PictureDecoders.h"

namespace {
// Deflate cannot expand a byte to more than about 1032 bytes, so a file that declares more pixel
// data than its size allows is cut short or lying; refusing it spares allocating the picture.
constexpr long long MaxInflation = 1100;
constexpr long long InflationCheckFrom = 1 << 20;

struct Source {
    const unsigned char* data;
    size_t size;
    size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (length > source->size - source->position) png_error(png, "truncated");
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

void IgnoreWarning(png_structp, png_const_charp) {}

[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Holds no C++ object with a destructor, so that the longjmp out of libpng skips nothing.
bool Decode(const QByteArray& bytes, QImage* image) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, IgnoreWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    Source source{reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<size_t>(bytes.size()), 0};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, ReadFromMemory);
    png_set_user_limits(png, MaxPictureSide, MaxPictureSide);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    if (!PictureSizeAllowed(width, height)) png_error(png, "too large");
    const long long rawBytes =
        static_cast<long long>(height) * (1 + static_cast<long long>(png_get_rowbytes(png, info)));
    if (rawBytes > InflationCheckFrom && rawBytes > MaxInflation * bytes.size()) png_error(png, "too small");

    png_set_expand(png);  // palette to RGB, gray below 8 bits to 8, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    } else {
        png_set_swap_alpha(png);
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_channels(png, info) != 4 || png_get_bit_depth(png, info) != 8 ||
        png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4)
        png_error(png, "unexpected layout");

    *image = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    if (image->isNull()) png_error(png, "out of memory");
    // Row by row, straight into the picture; for an interlaced file libpng merges each pass
    // into the rows the earlier passes left.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, image->scanLine(static_cast<int>(y)), nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
}  // namespace

QImage DecodePng(const QByteArray& bytes) {
    QImage image;
    if (!Decode(bytes, &image)) return {};
    return image;
}
