// JPEG through libjpeg-turbo. libjpeg reports fatal errors by calling error_exit, which by default
// ends the process; ours jumps back here instead, so a broken file is just "no picture", with what
// was wrong noted. A picture wanted smaller than it is stored is decoded through libjpeg's own
// scaling (1/8 to 8/8, in the inverse DCT) to the smallest size that still covers the size wanted,
// and reduced from there row by row.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

// jpeglib.h leans on size_t and FILE being declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include "pictures/JpegCompactCoefficients.h"
#include "pictures/PictureDecoders.h"
#include "pictures/PictureReducer.h"

namespace {
// A progressive file may be split into any number of scans, each one a full pass over the
// picture's blocks; a few dozen bytes per scan can keep the decoder busy for seconds and, through
// the coefficients a progressive picture keeps, its memory with it. Encoders write about a dozen
// (libjpeg's own progression ten); a hundred leaves room for any of them.
constexpr int MaxScans = 100;

// Large enough for the coefficient buffers of a progressive picture of MaxPicturePixels.
constexpr long MaxDecoderMemory = 1'200'000'000L;

// What outlives a jump out of libjpeg: it belongs to DecodeJpeg, not to the frame jumped into.
struct Job {
    std::unique_ptr<PictureReducer> reducer;
    PictureFault fault = PictureFault::None;
    int orientation = 1;
};

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    // Once every scan has begun, a missing end marker loses nothing; the rows that would lack
    // data still report JWRN_HIT_MARKER.
    bool endOfFileHarmless;
    Job* job;
};

[[noreturn]] void FailWith(j_common_ptr cinfo, PictureFault fault) {
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    errors->job->fault = fault;
    std::longjmp(errors->jump, 1);
}

[[noreturn]] void FailWith(j_decompress_ptr cinfo, PictureFault fault) {
    FailWith(reinterpret_cast<j_common_ptr>(cinfo), fault);
}

// libjpeg's own fatal errors.
[[noreturn]] void Fail(j_common_ptr cinfo) {
    switch (cinfo->err->msg_code) {
        case JERR_OUT_OF_MEMORY:
        case JERR_IMAGE_TOO_BIG:
        case JERR_WIDTH_OVERFLOW:
            FailWith(cinfo, PictureFault::TooLarge);
        case JERR_BAD_PRECISION:
        case JERR_NOT_COMPILED:
        case JERR_CONVERSION_NOTIMPL:
            FailWith(cinfo, PictureFault::Unsupported);
        default:
            FailWith(cinfo, PictureFault::Damaged);
    }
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
    FailWith(cinfo, PictureFault::Damaged);
}

void OutputMessage(j_common_ptr) {}

// Called by libjpeg while it reads: once per row of blocks of every scan it takes in. The scans
// were counted before decoding began; this holds the limit should libjpeg find more than we did.
void CheckProgress(j_common_ptr cinfo) {
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > MaxScans)
        FailWith(cinfo, PictureFault::TooManyScans);
}

// The start-of-scan markers in the file, found the way libjpeg walks it: marker segments by
// their lengths, entropy-coded data up to the next marker that is not a restart or a stuffed
// byte. A pass over the bytes that costs next to nothing, so that a file with an absurd number
// of scans is refused before any of them is decoded.
int CountScans(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const size_t size = static_cast<size_t>(bytes.size());
    size_t p = 2;  // past the start of image
    int scans = 0;
    while (p + 1 < size) {
        const auto* next = static_cast<const unsigned char*>(std::memchr(data + p, 0xFF, size - p));
        if (!next) break;
        p = static_cast<size_t>(next - data);
        if (p + 1 >= size) break;
        const unsigned char marker = data[p + 1];
        if (marker == 0xFF || marker == 0x00 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            ++p;  // fill byte, stuffed zero, restart or TEM: no segment follows
            continue;
        }
        if (marker == 0xD9) break;  // end of image
        if (p + 3 >= size) break;
        const size_t length = static_cast<size_t>(data[p + 2]) << 8 | data[p + 3];
        p += 2 + length;
        if (marker != 0xDA) continue;
        ++scans;
        // The entropy-coded data: every 0xFF in it is followed by a stuffed zero or a restart.
        while (p + 1 < size) {
            next = static_cast<const unsigned char*>(std::memchr(data + p, 0xFF, size - p));
            if (!next) return scans;
            p = static_cast<size_t>(next - data);
            if (p + 1 >= size) return scans;
            const unsigned char after = data[p + 1];
            if (after == 0x00 || after == 0xFF || (after >= 0xD0 && after <= 0xD7)) {
                ++p;
                continue;
            }
            break;
        }
    }
    return scans;
}

// The EXIF orientation in an APP1 segment ("Exif\0\0", then a TIFF structure whose first
// directory holds tag 0x0112); 1 when there is none or the block does not hold together.
int ExifOrientation(const unsigned char* data, size_t size) {
    if (size < 6 + 8 || std::memcmp(data, "Exif\0\0", 6) != 0) return 1;
    const unsigned char* tiff = data + 6;
    const size_t length = size - 6;
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        little = false;
    else
        return 1;
    auto u16 = [&](size_t at) -> unsigned {
        return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
    };
    auto u32 = [&](size_t at) -> size_t {
        return little ? size_t{u16(at)} | size_t{u16(at + 2)} << 16 : size_t{u16(at)} << 16 | u16(at + 2);
    };
    if (u16(2) != 42) return 1;
    const size_t directory = u32(4);
    if (directory > length - 2) return 1;
    const unsigned entries = u16(directory);
    for (unsigned i = 0; i < entries; ++i) {
        const size_t entry = directory + 2 + 12 * static_cast<size_t>(i);
        if (entry + 12 > length) return 1;
        if (u16(entry) != 0x0112) continue;
        const unsigned type = u16(entry + 2), value = u16(entry + 8);
        return type == 3 && value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

int Orientation(j_decompress_ptr cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0)
            return ExifOrientation(m->data, m->data_length);
    return 1;
}

long long CeilEighths(long long side, int eighths) { return (side * eighths + 7) / 8; }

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

// Holds no C++ object with a destructor, so that the longjmp out of libjpeg skips nothing; what
// must outlive a jump lives in `job`.
bool Decode(const QByteArray& bytes, QSize atMost, Job* job) {
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    jpeg_progress_mgr progress;
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = Fail;
    errors.base.emit_message = EmitMessage;
    errors.base.output_message = OutputMessage;
    errors.endOfFileHarmless = false;
    errors.job = job;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = MaxDecoderMemory;
    progress.progress_monitor = CheckProgress;
    cinfo.progress = &progress;
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) FailWith(&cinfo, PictureFault::Damaged);
    if (!PictureSizeAllowed(cinfo.image_width, cinfo.image_height)) FailWith(&cinfo, PictureFault::TooLarge);
    if (CountScans(bytes) > MaxScans) FailWith(&cinfo, PictureFault::TooManyScans);
    // Huffman coding spends at least a bit on every block (its DC code), so a file shorter than
    // that is cut short or lying about its size; refusing it here spares the coefficient memory
    // a progressive picture would allocate first. Arithmetic coding can spend less.
    if (!cinfo.arith_code) {
        long long blocks = 0;
        for (int i = 0; i < cinfo.num_components; ++i)
            blocks += static_cast<long long>(cinfo.comp_info[i].width_in_blocks) * cinfo.comp_info[i].height_in_blocks;
        if (static_cast<long long>(bytes.size()) * 8 < blocks) FailWith(&cinfo, PictureFault::Damaged);
    }

    job->orientation = Orientation(&cinfo);
    const QSize stored(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height));
    const QSize target = FittedSize(stored, OrientationSwapsSides(job->orientation) ? atMost.transposed() : atMost);
    int eighths = 1;
    while (eighths < 8 && (CeilEighths(stored.width(), eighths) < target.width() ||
                           CeilEighths(stored.height(), eighths) < target.height()))
        ++eighths;
    cinfo.scale_num = static_cast<unsigned>(eighths);
    cinfo.scale_denom = 8;

    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    if (cmyk) {
        cinfo.out_color_space = JCS_CMYK;
    } else {
        // Straight into QImage's ARGB32 byte order; libjpeg fills the alpha bytes with 255.
        cinfo.out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    }
    // At 1/8 a progressive picture's luma needs a tenth of the memory libjpeg would keep for it.
    if (cinfo.progressive_mode && eighths == 1) UseCompactCoefficients(&cinfo);
    // A file of several scans (progressive ones among them) is read whole here.
    jpeg_start_decompress(&cinfo);
    errors.endOfFileHarmless = true;
    if (cinfo.output_width != CeilEighths(stored.width(), eighths) ||
        cinfo.output_height != CeilEighths(stored.height(), eighths) || cinfo.output_components != 4)
        FailWith(&cinfo, PictureFault::Damaged);

    // Allocated only now: a progressive file cut short has already been refused while
    // jpeg_start_decompress took in its scans.
    job->reducer = std::make_unique<PictureReducer>(
        QSize(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height)), target,
        PictureReducer::Order::TopDown);
    PictureReducer* reducer = job->reducer.get();
    if (!reducer->Valid()) FailWith(&cinfo, PictureFault::TooLarge);

    const bool inverted = cinfo.saw_Adobe_marker;
    const int width = static_cast<int>(cinfo.output_width);
    while (cinfo.output_scanline < cinfo.output_height) {
        QRgb* row = reducer->NextRow();
        JSAMPROW rows[1] = {reinterpret_cast<JSAMPLE*>(row)};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) FailWith(&cinfo, PictureFault::Damaged);
        if (cmyk) {
            const auto* samples = reinterpret_cast<const JSAMPLE*>(row);
            for (int x = 0; x < width; ++x) row[x] = CmykToRgb(samples + 4 * x, inverted);
        }
        reducer->RowDone();
    }
    // Every row is in; whatever follows the last scan (a missing end marker, trailing bytes)
    // cannot change the picture, so it is not read.
    jpeg_destroy_decompress(&cinfo);
    return true;
}
}  // namespace

DecodedPicture DecodeJpeg(const QByteArray& bytes, QSize atMost) {
    Job job;
    if (!Decode(bytes, atMost, &job)) return {{}, job.fault == PictureFault::None ? PictureFault::Damaged : job.fault};
    return {job.reducer->Take(), PictureFault::None, job.orientation};
}
