/*
 * Builds test pictures in memory. JPEGs come through libjpeg: from a QImage, from a row callback,
 * or rewritten from another JPEG's coefficients with a new scan layout. PNGs come through libpng
 * from explicit samples or rows, and BMPs are assembled byte by byte from a layout, as is a
 * progressive JPEG with a requested number of scans. JpegToMemory and JpegFromMemory tie a libjpeg
 * object's creation and destruction to scope; Finish must be called once, after every row is
 * written and before the destructor frees the buffer. A libpng error jumps back to the writer's
 * setjmp point, which frees the writer and returns an empty array.
 */
#include "Encoders.h"

#include <png.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace Fixture {

namespace {
// A compressor that writes into memory, and the bytes it wrote once finished.
struct JpegToMemory {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    // jpeg_mem_dest allocates and grows this buffer as data is written; the destructor releases it
    // with std::free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;

    JpegToMemory() {
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_compress(&cinfo);
        // The destination is set before any parameters, so every compressor made here writes to
        // memory.
        jpeg_mem_dest(&cinfo, &buffer, &size);
    }
    ~JpegToMemory() {
        // The libjpeg object is destroyed first; the buffer it wrote into is freed separately,
        // since destroying the object leaves it alone.
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
    // A copy would share the buffer pointer and free it twice.
    JpegToMemory(const JpegToMemory&) = delete;
    JpegToMemory& operator=(const JpegToMemory&) = delete;

    QByteArray Finish() {
        jpeg_finish_compress(&cinfo);
        // The bytes are copied into the QByteArray, so the result outlives this object.
        return QByteArray(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    }
};

// A decompressor reading from memory, its header read.
struct JpegFromMemory {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;

    explicit JpegFromMemory(const QByteArray& jpeg) {
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&cinfo);
        // jpeg_mem_src reads straight from the QByteArray, which must outlive this object.
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                     static_cast<unsigned long>(jpeg.size()));
        // Reading the header here lets callers set decompression parameters such as scaling right
        // away.
        jpeg_read_header(&cinfo, TRUE);
    }
    ~JpegFromMemory() { jpeg_destroy_decompress(&cinfo); }
    JpegFromMemory(const JpegFromMemory&) = delete;
    JpegFromMemory& operator=(const JpegFromMemory&) = delete;
};
}  // namespace

QByteArray Jpeg(const QImage& picture, JpegKind kind, int quality) {
    // Converting to RGB32 first means each scanline can be read as one QRgb per pixel, whatever
    // the input format.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    JpegToMemory out;
    jpeg_compress_struct& cinfo = out.cinfo;
    cinfo.image_width = static_cast<JDIMENSION>(rgb.width());
    cinfo.image_height = static_cast<JDIMENSION>(rgb.height());
    const bool gray = kind == JpegKind::Gray;
    const bool cmyk = kind == JpegKind::InvertedCmyk;
    cinfo.input_components = gray ? 1 : cmyk ? 4 : 3;
    cinfo.in_color_space = gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    // jpeg_set_defaults picks the file's colour space from in_color_space, so the input components
    // and colour space are set before it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // These follow jpeg_set_defaults, which would otherwise reset them. A restart interval of one
    // row places a marker after each row of MCUs.
    if (kind == JpegKind::Progressive) jpeg_simple_progression(&cinfo);
    if (kind == JpegKind::Arithmetic) cinfo.arith_code = TRUE;
    if (kind == JpegKind::RestartIntervals) cinfo.restart_in_rows = 1;
    jpeg_start_compress(&cinfo, TRUE);
    // Four bytes per pixel cover the widest row, CMYK; gray and RGB use a prefix of it.
    std::vector<unsigned char> row(static_cast<size_t>(rgb.width()) * 4);
    while (cinfo.next_scanline < cinfo.image_height) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(static_cast<int>(cinfo.next_scanline)));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = line[x];
            if (gray) {
                row[x] = static_cast<unsigned char>(qGray(p));
            } else if (cmyk) {
                // Inverted storage: the stored C is 255 - cyan ink; with no black ink it is the red.
                row[4 * x] = static_cast<unsigned char>(qRed(p));
                // With no black ink, K is stored as 255 below, so C, M and Y alone carry the
                // colour.
                row[4 * x + 1] = static_cast<unsigned char>(qGreen(p));
                row[4 * x + 2] = static_cast<unsigned char>(qBlue(p));
                row[4 * x + 3] = 255;
            } else {
                row[3 * x] = static_cast<unsigned char>(qRed(p));
                row[3 * x + 1] = static_cast<unsigned char>(qGreen(p));
                row[3 * x + 2] = static_cast<unsigned char>(qBlue(p));
            }
        }
        JSAMPROW rows[1] = {row.data()};
        // One scanline per call: next_scanline advances by one each time, which ends the loop.
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    return out.Finish();
}

QByteArray JpegRewritten(const QByteArray& jpeg, JpegLayout layout) {
    // The header is read in the constructor, so the coefficients can be read at once.
    JpegFromMemory in(jpeg);
    jpeg_decompress_struct& source = in.cinfo;
    // The quantised coefficients are read without decoding to pixels, so each layout carries
    // exactly the same values.
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&source);

    JpegToMemory out;
    jpeg_compress_struct& target = out.cinfo;
    // This copies tables, sampling and component setup, and resets the scan options, so the layout
    // choices below must come after it.
    jpeg_copy_critical_parameters(&source, &target);
    std::vector<jpeg_scan_info> scans;
    switch (layout) {
        case JpegLayout::Baseline: break;
        case JpegLayout::Progressive: jpeg_simple_progression(&target); break;
        case JpegLayout::ProgressiveArithmetic:
            jpeg_simple_progression(&target);
            target.arith_code = TRUE;
            break;
        case JpegLayout::ProgressiveCoarse: {
            // DC in two steps; each component's AC in two bands, then one refinement that still
            // leaves the lowest bit out.
            const int components = target.num_components;
            // Fields are: component count, component indices, Ss, Se, Ah, Al. This DC scan covers
            // every component and sends all but the lowest bit; only the first `components`
            // indices are used.
            jpeg_scan_info dc{components, {0, 1, 2, 3}, 0, 0, 0, 1};
            scans.push_back(dc);
            for (int c = 0; c < components; ++c) {
                // AC bands 1 to 5 and 6 to 63, each sent without its two lowest bits.
                scans.push_back({1, {c}, 1, 5, 0, 2});
                scans.push_back({1, {c}, 6, 63, 0, 2});
            }
            // The DC refinement sends the remaining lowest bit.
            dc.Ah = 1;
            dc.Al = 0;
            scans.push_back(dc);
            // Refining AC from Ah 2 to Al 1 still leaves bit 0 unsent, so any coefficient with its
            // lowest bit set loses it in this layout.
            for (int c = 0; c < components; ++c) scans.push_back({1, {c}, 1, 63, 2, 1});
            // scans lives until the function returns, past jpeg_write_coefficients, which reads
            // the script.
            target.scan_info = scans.data();
            target.num_scans = static_cast<int>(scans.size());
            break;
        }
    }
    // The coefficient arrays belong to the source's memory, so the source is finished only after
    // the target.
    jpeg_write_coefficients(&target, coefficients);
    const QByteArray bytes = out.Finish();
    jpeg_finish_decompress(&source);
    return bytes;
}

// libjpeg scales to 1/8 itself. Output as BGRA with alpha 255 matches ARGB32's byte order on
// little-endian machines.
QImage LibjpegAtAnEighth(const QByteArray& jpeg) {
    JpegFromMemory in(jpeg);
    jpeg_decompress_struct& cinfo = in.cinfo;
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    // libjpeg rounds the scaled size up; 648 x 488, for example, gives 81 x 61.
    QImage picture(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height), QImage::Format_ARGB32);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each scanline is decoded directly into the QImage row.
        JSAMPROW row[1] = {picture.scanLine(static_cast<int>(cinfo.output_scanline))};
        jpeg_read_scanlines(&cinfo, row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    return picture;
}

namespace {
// The io pointer is the QByteArray given to png_set_write_fn, so each chunk of output is appended
// to it.
void AppendToArray(png_structp png, png_bytep data, size_t length) {
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data),
                                                          static_cast<qsizetype>(length));
}
// Nothing is buffered outside the QByteArray, so a flush has no work to do.
void Flush(png_structp) {}

// The default case is RGBA, with four channels.
int Channels(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        default:
            return 4;
    }
}
}  // namespace

QByteArray Png(const PngLayout& layout) {
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // On a libpng error, control returns here; the writer is destroyed and an empty array reports
    // the failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToArray, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width), static_cast<png_uint_32>(layout.height), layout.bitDepth,
                 layout.colourType, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Palette bytes are taken three at a time; a trailing incomplete entry is dropped.
    for (size_t i = 0; i + 2 < layout.palette.size(); i += 3)
        palette.push_back({layout.palette[i], layout.palette[i + 1], layout.palette[i + 2]});
    // PLTE is written only when palette bytes were given.
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    std::vector<png_byte> alphas;
    png_color_16 key{};
    if (!layout.transparency.empty()) {
        if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
            // Palette transparency is a list of alphas for the first entries, in order.
            for (uint16_t a : layout.transparency) alphas.push_back(static_cast<png_byte>(a));
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
        } else {
            if (layout.colourType == PNG_COLOR_TYPE_GRAY) {
                // The key values are already at the file's bit depth, as the caller stored them.
                key.gray = layout.transparency[0];
            } else {
                key.red = layout.transparency[0];
                key.green = layout.transparency[1];
                key.blue = layout.transparency[2];
            }
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    // The header chunks, including PLTE and tRNS, must go out before any row.
    png_write_info(png, info);

    // Pack the samples by hand, most significant bits first, 16-bit samples big-endian.
    const int channels = Channels(layout.colourType);
    // Rounds a row's bits up to whole bytes. For example, 13 gray pixels at 4 bits take 52 bits,
    // so 7 bytes.
    const size_t rowBytes = (static_cast<size_t>(layout.width) * channels * layout.bitDepth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(static_cast<size_t>(layout.height), std::vector<png_byte>(rowBytes, 0));
    for (int y = 0; y < layout.height; ++y) {
        for (int i = 0; i < layout.width * channels; ++i) {
            // Samples are read row by row, with each pixel's channels interleaved.
            const uint16_t v = layout.samples[static_cast<size_t>(y) * layout.width * channels + i];
            auto& row = rows[static_cast<size_t>(y)];
            if (layout.bitDepth == 16) {
                row[2 * i] = static_cast<png_byte>(v >> 8);
                row[2 * i + 1] = static_cast<png_byte>(v & 0xFF);
            } else if (layout.bitDepth == 8) {
                row[i] = static_cast<png_byte>(v);
            } else {
                // A sample below 8 bits goes most significant first. For example, at 2 bits sample
                // 5 starts at bit 10, byte 1, shifted left by 8 - 2 - 2 = 4.
                const int bit = i * layout.bitDepth;
                row[bit / 8] |= static_cast<png_byte>(v << (8 - layout.bitDepth - bit % 8));
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    // png_write_image turns on interlace handling itself, so the same full rows serve Adam7
    // pictures.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {
// Values are written little-endian, the byte order BMP headers use.
void Put16(QByteArray& out, uint32_t v) {
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(QByteArray& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
}  // namespace

QByteArray Bmp(const BmpLayout& layout) {
    QByteArray info;
    // The core header holds 16-bit width and height and no compression fields, so topDown and
    // compression are not written for it.
    if (layout.infoSize == 12) {
        Put32(info, 12);
        Put16(info, static_cast<uint32_t>(layout.width));
        Put16(info, static_cast<uint32_t>(layout.height));
        Put16(info, 1);
        Put16(info, static_cast<uint32_t>(layout.bits));
    } else {
        Put32(info, static_cast<uint32_t>(layout.infoSize));
        Put32(info, static_cast<uint32_t>(layout.width));
        // A negative height marks rows stored top first.
        Put32(info, static_cast<uint32_t>(layout.topDown ? -layout.height : layout.height));
        Put16(info, 1);
        Put16(info, static_cast<uint32_t>(layout.bits));
        Put32(info, layout.compression);
        Put32(info, 0);  // data size: 0 is allowed for uncompressed data
        Put32(info, 2835);
        Put32(info, 2835);
        // The count of palette entries in use, written as given.
        Put32(info, layout.colourCount);
        Put32(info, 0);
        // A longer header carries the masks (zero when there are none), then colour space data.
        if (layout.infoSize > 40) {
            // A 52-byte header holds red, green and blue masks; 56 bytes or more adds alpha. Zero
            // padding then fills the header to infoSize, such as 108 or 124.
            for (int i = 0; i < (layout.infoSize >= 56 ? 4 : 3); ++i)
                Put32(info, i < static_cast<int>(layout.masks.size()) ? layout.masks[static_cast<size_t>(i)] : 0);
            while (info.size() < layout.infoSize) info.append('\0');
        }
    }
    if (layout.infoSize == 40)
        for (uint32_t m : layout.masks) Put32(info, m);
    // Entries are stored blue, green, red; all headers but the core one add a fourth, zero byte.
    for (uint32_t c : layout.palette) {
        info.append(static_cast<char>(c & 0xFF));
        info.append(static_cast<char>((c >> 8) & 0xFF));
        info.append(static_cast<char>((c >> 16) & 0xFF));
        if (layout.infoSize != 12) info.append('\0');
    }

    QByteArray data;
    if (!layout.rleData.empty()) {
        // Run-length data is used as given, since it already encodes rows and their order.
        data = QByteArray(reinterpret_cast<const char*>(layout.rleData.data()), static_cast<qsizetype>(layout.rleData.size()));
    } else {
        // Each row is padded to a multiple of 4 bytes. For example, 5 pixels at 24 bits are 120
        // bits, giving 16 bytes.
        const int stride = (layout.width * layout.bits + 31) / 32 * 4;
        for (int fileRow = 0; fileRow < layout.height; ++fileRow) {
            // Rows are written bottom first unless the picture is top-down.
            const int y = layout.topDown ? fileRow : layout.height - 1 - fileRow;
            QByteArray row(stride, '\0');
            auto* bytes = reinterpret_cast<uint8_t*>(row.data());
            for (int x = 0; x < layout.width; ++x) {
                const uint32_t v = layout.pixels[static_cast<size_t>(y) * layout.width + x];
                switch (layout.bits) {
                    case 1:
                    case 4:
                    case 8: {
                        const int bit = x * layout.bits;
                        // Pixels below 16 bits are packed first pixel highest. For example, at 4
                        // bits pixel 1 sits in the low nibble of byte 0.
                        bytes[bit / 8] |= static_cast<uint8_t>(v << (8 - layout.bits - bit % 8));
                        break;
                    }
                    case 16:
                        bytes[2 * x] = v & 0xFF;
                        bytes[2 * x + 1] = (v >> 8) & 0xFF;
                        break;
                    case 24:
                        bytes[3 * x] = v & 0xFF;
                        bytes[3 * x + 1] = (v >> 8) & 0xFF;
                        bytes[3 * x + 2] = (v >> 16) & 0xFF;
                        break;
                    default:
                        // 32-bit pixels are written as four little-endian bytes, including the top
                        // byte, which is padding or alpha depending on the masks.
                        for (int b = 0; b < 4; ++b) bytes[4 * x + b] = (v >> (8 * b)) & 0xFF;
                }
            }
            data += row;
        }
    }

    QByteArray file("BM");
    // The 14-byte file header holds "BM", the total file size, four zero bytes, and the offset of
    // the pixel data.
    const uint32_t offset = 14 + static_cast<uint32_t>(info.size());
    Put32(file, offset + static_cast<uint32_t>(data.size()));
    Put32(file, 0);
    Put32(file, offset);
    return file + info + data;
}

}  // namespace Fixture

namespace Fixture {

// The callback fills one row of QRgb for each scanline, and that buffer is handed to libjpeg as
// four-byte pixels with the fourth byte ignored.
QByteArray JpegFromRows(int width, int height, const RowSource& rows, int quality, bool progressive) {
    JpegToMemory out;
    jpeg_compress_struct& cinfo = out.cinfo;
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    // QRgb in memory: blue, green, red, alpha on little-endian machines.
    cinfo.input_components = 4;
    // On big-endian machines a QRgb's bytes run alpha, red, green, blue, hence the leading ignored
    // byte.
    cinfo.in_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&cinfo);  // YCbCr, 4:2:0
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<QRgb> row(static_cast<size_t>(width));
    while (cinfo.next_scanline < cinfo.image_height) {
        // next_scanline tells the callback which row to fill.
        rows(static_cast<int>(cinfo.next_scanline), row.data());
        JSAMPROW pointers[1] = {reinterpret_cast<JSAMPLE*>(row.data())};
        jpeg_write_scanlines(&cinfo, pointers, 1);
    }
    return out.Finish();
}

// Writes an 8-bit, non-interlaced PNG of RGB, or RGBA when withAlpha is set, with level passed to
// zlib as the compression level.
QByteArray PngFromRows(int width, int height, const RowSource& rows, bool withAlpha, int level) {
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // As in Png, a libpng error frees the writer and returns an empty array.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToArray, Flush);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int channels = withAlpha ? 4 : 3;
    std::vector<QRgb> row(static_cast<size_t>(width));
    // Reused for every row; the callback's QRgb values are split into channel bytes here.
    std::vector<png_byte> bytes(static_cast<size_t>(width) * channels);
    for (int y = 0; y < height; ++y) {
        rows(y, row.data());
        for (int x = 0; x < width; ++x) {
            png_byte* p = bytes.data() + static_cast<size_t>(x) * channels;
            p[0] = static_cast<png_byte>(qRed(row[x]));
            p[1] = static_cast<png_byte>(qGreen(row[x]));
            p[2] = static_cast<png_byte>(qBlue(row[x]));
            if (withAlpha) p[3] = static_cast<png_byte>(qAlpha(row[x]));
        }
        // Rows go out one at a time, so the whole picture never needs to be held in memory.
        png_write_row(png, bytes.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {
// Entropy-coded data: bits most significant first, a 0xFF byte followed by a stuffed zero.
class BitWriter {
public:
    // Writes into the caller's array directly; bits still pending in current_ reach it only
    // through Emit or Finish.
    explicit BitWriter(QByteArray& out) : out_(out) {}
    // Writes the low count bits of value, highest first; a count of 0 writes nothing.
    void Put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            current_ = static_cast<uint8_t>((current_ << 1) | ((value >> i) & 1));
            if (++filled_ == 8) Emit();
        }
    }
    // Zero bits in bulk; whole zero bytes need no stuffing.
    void PutZeros(long long count) {
        // Fills the partial byte bit by bit first. For example, with 3 bits pending and a count of
        // 20, 5 bits align, then one zero byte is appended, then 7 bits remain pending.
        while (count > 0 && filled_ != 0) {
            Put(0, 1);
            --count;
        }
        out_.append(static_cast<qsizetype>(count / 8), '\0');
        // Pending bits can never make 0xFF here, since only zeros are written, so the bulk bytes
        // need no stuffing.
        Put(0, static_cast<int>(count % 8));
    }
    // Pads the last byte with one bits, as the format asks.
    void Finish() {
        while (filled_ != 0) Put(1, 1);
    }

private:
    void Emit() {
        out_.append(static_cast<char>(current_));
        // A zero after 0xFF keeps the decoder from reading the byte as the start of a marker.
        if (current_ == 0xFF) out_.append('\0');
        current_ = 0;
        filled_ = 0;
    }
    QByteArray& out_;
    uint8_t current_ = 0;
    int filled_ = 0;
};

// The big-endian length counts its own two bytes as well as the content.
void PutMarker(QByteArray& out, uint8_t marker, const QByteArray& content) {
    out.append('\xFF');
    out.append(static_cast<char>(marker));
    const int length = static_cast<int>(content.size()) + 2;
    out.append(static_cast<char>(length >> 8));
    out.append(static_cast<char>(length & 0xFF));
    out += content;
}

// Each int is truncated to its low byte.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) out.append(static_cast<char>(v));
    return out;
}
}  // namespace

// Assembles a progressive JPEG in which every coefficient is zero, so each scan costs few bytes.
// It contains one quantisation table, a three-component frame, one DC and one AC Huffman table, a
// DC scan, and then scans - 1 single-coefficient AC scans, ending with the end marker.
QByteArray ScanFloodJpeg(int width, int height, int scans) {
    QByteArray out("\xFF\xD8", 2);
    // Table 0 at 8-bit precision, with all 64 entries set to 1.
    PutMarker(out, 0xDB, QByteArray(1, '\0') + QByteArray(64, '\1'));
    // Luma sampled 2 x 2, both chroma components 1 x 1, all on quantisation table 0.
    PutMarker(out, 0xC2, Bytes({8, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 3, 1, 0x22, 0, 2, 0x11, 0, 3,
                                0x11, 0}));
    // DC table 0: the single symbol "no difference" as the 1-bit code 0.
    QByteArray dc = Bytes({0x00, 1});
    // The count of codes for each length from 1 to 16 is one for length 1, then zeros, followed by
    // the one symbol, 0.
    dc += QByteArray(15, '\0');
    dc += Bytes({0});
    PutMarker(out, 0xC4, dc);
    // AC table 0: the fifteen end-of-band runs (symbols 0x00, 0x10 ... 0xE0) as 4-bit codes 0 ... 14.
    QByteArray ac = Bytes({0x10, 0, 0, 0, 15});
    // Class 1, table 0: no codes of length 1 to 3, fifteen of length 4, and none longer.
    ac += QByteArray(12, '\0');
    // Symbols are listed in code order, so run symbol r << 4 gets the 4-bit code r.
    for (int r = 0; r < 15; ++r) ac.append(static_cast<char>(r << 4));
    PutMarker(out, 0xC4, ac);

    // The DC scan: every block of every component without a difference, one bit each.
    const long long mcus = static_cast<long long>((width + 15) / 16) * ((height + 15) / 16);
    // All three components use table 0, with Ss = Se = 0 and Ah = Al = 0, so the DC is sent at
    // full precision in one pass.
    PutMarker(out, 0xDA, Bytes({3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 0, 0x00}));
    {
        BitWriter bits(out);
        // Each MCU holds four luma and two chroma blocks, and each block's zero difference is the
        // 1-bit code 0. For example, a 20 x 20 picture has 4 MCUs, so 24 bits.
        bits.PutZeros(mcus * 6);
        bits.Finish();
    }

    // Every further scan: one coefficient of one component, first at bit 13, then refined bit by
    // bit down to 0; each ends every block's band at once through runs of up to 32,767 blocks.
    const long long blocks[3] = {
        static_cast<long long>((width + 7) / 8) * ((height + 7) / 8),
        static_cast<long long>(((width + 1) / 2 + 7) / 8) * (((height + 1) / 2 + 7) / 8),
        static_cast<long long>(((width + 1) / 2 + 7) / 8) * (((height + 1) / 2 + 7) / 8),
    };
    // Each coefficient gets a first pass at bit 13 and 13 refinements: 14 scans. Then 63
    // coefficients make 882 scans per component and 2,646 for all three; past that the sequence
    // starts over.
    constexpr int Steps = 14, PerComponent = 63 * Steps, Progression = 3 * PerComponent;
    for (int scan = 1; scan < scans; ++scan) {
        const int i = (scan - 1) % Progression;
        // For example, scan 1 is component 0, coefficient 1, step 0; scan 15 is coefficient 2,
        // step 0; scan 883 is component 1, coefficient 1.
        const int component = i / PerComponent, coefficient = 1 + i % PerComponent / Steps, step = i % Steps;
        // Step 0 is the first pass, with Ah 0 and Al 13; step 3, for example, refines with Ah 11
        // and Al 10.
        const int ah = step == 0 ? 0 : 14 - step, al = 13 - step;
        // One component, with id component + 1, on table 0, and Ss = Se = the coefficient.
        PutMarker(out, 0xDA, Bytes({1, component + 1, 0x00, coefficient, coefficient, (ah << 4) | al}));
        BitWriter bits(out);
        // Blocks per component are 8 x 8 tiles of its own size; chroma covers half the size,
        // rounded up. The whole scan is end-of-band runs, and refinements add no correction bits
        // because every coefficient is still zero.
        for (long long left = blocks[component]; left > 0;) {
            const long long run = std::min<long long>(left, 32767);
            int r = 0;
            while ((2LL << r) <= run) ++r;
            // r is the largest with 2^r no more than the run. For example, a run of 100 gives r =
            // 6, code 6, then 6 bits holding 36. A run of 32,767 gives r = 14, the last symbol the
            // table defines.
            bits.Put(static_cast<uint32_t>(r), 4);
            bits.Put(static_cast<uint32_t>(run - (1LL << r)), r);
            left -= run;
        }
        // Each scan is padded to a whole byte before the next marker.
        bits.Finish();
    }
    out.append("\xFF\xD9", 2);
    return out;
}

// Wraps 8-bit run-length data in a BMP with a single palette colour, declared as a one-entry
// palette, so the caller controls only the size and the data.
QByteArray RunLengthBmp(int width, int height, const std::vector<uint8_t>& data) {
    BmpLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bits = 8;
    layout.compression = 1;
    layout.palette = {0x204080};
    layout.colourCount = 1;
    layout.rleData = data;
    return Bmp(layout);
}

}  // namespace Fixture
