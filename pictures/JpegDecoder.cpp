// JPEG through libjpeg-turbo. libjpeg reports fatal errors by calling error_exit, which by default
// ends the process; ours jumps back here instead, so a broken file is just "no picture".
#include <csetjmp>
#include <cstddef>
#include <cstdio>

// jpeglib.h leans on size_t and FILE being declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include "pictures/PictureDecoders.h"

namespace {
// A progressive file may declare any number of scans, each one a full pass over the picture;
// a few dozen bytes per scan would otherwise keep the decoder busy for minutes.
constexpr int MaxScans = 1000;

// Large enough for the coefficient buffers of a progressive picture of MaxPicturePixels.
constexpr long MaxDecoderMemory = 1'200'000'000L;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    // Once every scan has begun, a missing end marker loses nothing; the rows that would lack
    // data still report JWRN_HIT_MARKER.
    bool endOfFileHarmless;
};

struct Progress {
    jpeg_progress_mgr base;
    j_decompress_ptr cinfo;
};

[[noreturn]] void Fail(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings that mean the data is damaged or cut short. libjpeg would carry on and fill the rest
// of the picture with grey; we refuse the picture instead, as a truncated file gives none.
bool IsDataWarning(int code) {
    switch (code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_BOGUS_PROGRESSION:
            return true;
        default:
            return false;
    }
}

void EmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0 || !IsDataWarning(cinfo->err->msg_code)) return;
    const auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (cinfo->err->msg_code == JWRN_JPEG_EOF && errors->endOfFileHarmless) return;
    Fail(cinfo);
}

void OutputMessage(j_common_ptr) {}

void CheckProgress(j_common_ptr cinfo) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > MaxScans) Fail(cinfo);
}

inline QRgb CmykToRgb(const JSAMPLE* p, bool inverted) {
    // Adobe writes CMYK inverted (0 is full ink); that is what every CMYK JPEG in practice holds.
    int c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
    }
    return qRgb(c * k / 255, m * k / 255, y * k / 255);
}

// Holds no C++ object with a destructor, so that the longjmp out of libjpeg skips nothing.
bool Decode(const QByteArray& bytes, QImage* image) {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    Progress progress;
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = Fail;
    errors.base.emit_message = EmitMessage;
    errors.base.output_message = OutputMessage;
    errors.endOfFileHarmless = false;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = MaxDecoderMemory;
    progress.base.progress_monitor = CheckProgress;
    progress.cinfo = &cinfo;
    cinfo.progress = &progress.base;
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) Fail(reinterpret_cast<j_common_ptr>(&cinfo));
    if (!PictureSizeAllowed(cinfo.image_width, cinfo.image_height)) Fail(reinterpret_cast<j_common_ptr>(&cinfo));

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    if (cmyk) {
        cinfo.out_color_space = JCS_CMYK;
    } else {
        // Straight into QImage's ARGB32 byte order; libjpeg fills the alpha bytes with 255.
        cinfo.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    }
    // A file of several scans (progressive ones among them) is read whole here.
    jpeg_start_decompress(&cinfo);
    errors.endOfFileHarmless = true;
    if (cinfo.output_width != cinfo.image_width || cinfo.output_height != cinfo.image_height ||
        cinfo.output_components != 4)
        Fail(reinterpret_cast<j_common_ptr>(&cinfo));

    // Allocated only now: a progressive file cut short has already been refused while
    // jpeg_start_decompress took in its scans.
    *image = QImage(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
                    QImage::Format_ARGB32);
    if (image->isNull()) Fail(reinterpret_cast<j_common_ptr>(&cinfo));

    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = static_cast<int>(cinfo.output_scanline);
        auto* row = image->scanLine(y);
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) Fail(reinterpret_cast<j_common_ptr>(&cinfo));
        if (cmyk) {
            auto* out = reinterpret_cast<QRgb*>(row);
            for (int x = 0; x < image->width(); ++x) out[x] = CmykToRgb(row + 4 * x, inverted);
        }
    }
    // Every row is in; whatever follows the last scan (a missing end marker, trailing bytes)
    // cannot change the picture, so it is not read.
    jpeg_destroy_decompress(&cinfo);
    return true;
}
}  // namespace

QImage DecodeJpeg(const QByteArray& bytes) {
    QImage image;
    if (!Decode(bytes, &image)) return {};
    return image;
}
