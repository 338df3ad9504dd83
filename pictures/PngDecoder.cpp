// PNG through libpng. Its errors jump back to the setjmp here (libpng's own longjmp), so a broken
// file is just "no picture"; warnings are dropped. Rows are read one at a time and handed to a
// PictureReducer, so that a picture wanted smaller than it is stored never exists at full size;
// an interlaced file's passes are handed over as the scattered pixels they are.
#include <png.h>

#include <cstring>
#include <memory>
#include <vector>

#include "pictures/PictureDecoders.h"
#include "pictures/PictureReducer.h"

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

// What outlives a jump out of libpng: it belongs to DecodePng, not to the frame jumped into.
struct Job {
    std::unique_ptr<PictureReducer> reducer;
    std::vector<QRgb> passRow;
    PictureFault fault = PictureFault::None;
    // An interlaced picture reduced by little is read at full size and reduced afterwards: the
    // sums of a scattered reduction would take more memory than the picture.
    QSize reduceAfterwardsTo;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (length > source->size - source->position) png_error(png, "truncated");
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

void IgnoreWarning(png_structp, png_const_charp) {}

[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

[[noreturn]] void FailWith(png_structp png, PictureFault fault) {
    static_cast<Job*>(png_get_error_ptr(png))->fault = fault;
    png_error(png, "refused");
}

// Holds no C++ object with a destructor, so that the longjmp out of libpng skips nothing; what
// must outlive a jump lives in `job`.
bool Decode(const QByteArray& bytes, QSize atMost, Job* job) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, Fail, IgnoreWarning);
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
    // libpng's own limit would refuse large pictures as broken ones; ours follows and says why.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
    if (!PictureSizeAllowed(width, height)) FailWith(png, PictureFault::TooLarge);
    const long long rawBytes =
        static_cast<long long>(height) * (1 + static_cast<long long>(png_get_rowbytes(png, info)));
    if (rawBytes > InflationCheckFrom && rawBytes > MaxInflation * bytes.size()) FailWith(png, PictureFault::Damaged);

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
    // libpng's own interlace handling would need every row kept between passes; the passes are
    // read as they are stored instead.
    png_read_update_info(png, info);
    if (png_get_channels(png, info) != 4 || png_get_bit_depth(png, info) != 8 ||
        png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4)
        FailWith(png, PictureFault::Damaged);

    const QSize size(static_cast<int>(width), static_cast<int>(height));
    QSize target = FittedSize(size, atMost);
    if (interlace == PNG_INTERLACE_NONE) {
        job->reducer = std::make_unique<PictureReducer>(size, target, PictureReducer::Order::TopDown);
        PictureReducer* reducer = job->reducer.get();
        if (!reducer->Valid()) FailWith(png, PictureFault::TooLarge);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, reinterpret_cast<png_bytep>(reducer->NextRow()), nullptr);
            reducer->RowDone();
        }
    } else {
        if (target != size &&
            PictureReducer::AnyOrderWorkingBytes(target) > 4 * static_cast<long long>(width) * height) {
            job->reduceAfterwardsTo = target;
            target = size;
        }
        job->reducer = std::make_unique<PictureReducer>(size, target, PictureReducer::Order::AnyOrder);
        PictureReducer* reducer = job->reducer.get();
        if (!reducer->Valid()) FailWith(png, PictureFault::TooLarge);
        job->passRow.resize(width);
        QRgb* row = job->passRow.data();
        // Adam7: seven passes, each a lattice of every 8th, 4th or 2nd row and column; libpng
        // skips the passes a small picture leaves empty, and so do we.
        for (int pass = 0; pass < PNG_INTERLACE_ADAM7_PASSES; ++pass) {
            const png_uint_32 columns = PNG_PASS_COLS(width, pass), rows = PNG_PASS_ROWS(height, pass);
            if (columns == 0 || rows == 0) continue;
            const int first = static_cast<int>(PNG_COL_FROM_PASS_COL(0, pass));
            const int step = static_cast<int>(PNG_COL_FROM_PASS_COL(1, pass)) - first;
            for (png_uint_32 r = 0; r < rows; ++r) {
                png_read_row(png, reinterpret_cast<png_bytep>(row), nullptr);
                reducer->AddPixels(static_cast<int>(PNG_ROW_FROM_PASS_ROW(r, pass)), first, step, row,
                                   static_cast<int>(columns));
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// An interlaced picture read at full size, reduced row by row.
QImage Reduced(const QImage& picture, QSize target) {
    PictureReducer reducer(picture.size(), target, PictureReducer::Order::TopDown);
    if (!reducer.Valid()) return {};
    for (int y = 0; y < picture.height(); ++y) {
        std::memcpy(reducer.NextRow(), picture.constScanLine(y), static_cast<size_t>(picture.width()) * 4);
        reducer.RowDone();
    }
    return reducer.Take();
}
}  // namespace

DecodedPicture DecodePng(const QByteArray& bytes, QSize atMost) {
    Job job;
    if (!Decode(bytes, atMost, &job)) return {{}, job.fault == PictureFault::None ? PictureFault::Damaged : job.fault};
    QImage picture = job.reducer->Take();
    job.reducer.reset();
    if (job.reduceAfterwardsTo.isValid()) {
        picture = Reduced(picture, job.reduceAfterwardsTo);
        if (picture.isNull()) return {{}, PictureFault::TooLarge};
    }
    return {picture, PictureFault::None};
}
