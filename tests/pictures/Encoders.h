#pragma once
// Fixture writers for the decoder tests. They write through the encoders' own libraries (or, for
// BMP, byte by byte) so that every variant the decoder claims to read can be made on purpose.

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <functional>
#include <vector>

namespace Fixture {

enum class JpegKind { Baseline, Progressive, Gray, InvertedCmyk, Arithmetic, RestartIntervals };

// A JPEG of `picture` (Format_RGB32); for InvertedCmyk the picture's red, green and blue are
// written as the Adobe inverted C, M, Y with K = 255 (no black ink), which decodes back to them.
QByteArray Jpeg(const QImage& picture, JpegKind kind, int quality = 100);

// The DCT coefficients of `jpeg` written again in another layout: they decode to the same pixels
// at any scale whose pixel is a block's DC value alone (1/8), and to the same picture otherwise.
//   Baseline          one sequential scan;
//   Progressive       libjpeg's own progression, refined to the last bit;
//   ProgressiveCoarse a progression that leaves the last bit of every AC coefficient unsent, so
//                     the decoder smooths the blocks;
//   ProgressiveArithmetic  libjpeg's progression, arithmetic-coded.
enum class JpegLayout { Baseline, Progressive, ProgressiveCoarse, ProgressiveArithmetic };
QByteArray JpegRewritten(const QByteArray& jpeg, JpegLayout layout);

// What libjpeg itself gives for `jpeg` at 1/8 scale (ARGB32), with every coefficient kept.
QImage LibjpegAtAnEighth(const QByteArray& jpeg);

// A PNG built from raw samples: `samples` holds width * height * channels values, each within
// the bit depth, row after row. `palette` (RGB triples) and `transparency` (the tRNS chunk's
// values: one alpha per palette entry, or the single colour key's samples) are written when given.
struct PngLayout {
    int width = 0, height = 0;
    int colourType = 0;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint16_t> samples;
    std::vector<uint8_t> palette;
    std::vector<uint16_t> transparency;
};
QByteArray Png(const PngLayout& layout);

// A BMP file laid out by hand. Pixels are given as raw stored values: palette indices for 1-8
// bits, a packed 16- or 32-bit value, or 0xRRGGBB for 24 bits; row 0 is the picture's top row.
struct BmpLayout {
    int infoSize = 40;  // 12, 40, 52, 56, 108 or 124
    int width = 0, height = 0;
    bool topDown = false;
    int bits = 24;
    uint32_t compression = 0;
    std::vector<uint32_t> masks;       // written after a 40-byte header, or into a longer one
    std::vector<uint32_t> palette;     // 0xRRGGBB
    uint32_t colourCount = 0;          // the header's colours-used field
    std::vector<uint32_t> pixels;      // width * height values, ignored when rleData is set
    std::vector<uint8_t> rleData;
};
QByteArray Bmp(const BmpLayout& layout);

// Large pictures are written a row at a time from a function, never held whole, so that tests
// and benchmarks can make pictures of 100 million pixels without the memory they would take.
// The function fills `row` (width values) with the picture's row y.
using RowSource = std::function<void(int y, QRgb* row)>;

// A baseline (or, when asked, progressive) 4:2:0 colour JPEG.
QByteArray JpegFromRows(int width, int height, const RowSource& rows, int quality, bool progressive = false);

// An 8-bit RGB PNG (RGBA when withAlpha) at the given zlib level.
QByteArray PngFromRows(int width, int height, const RowSource& rows, bool withAlpha = false, int level = 1);

// A colour progressive JPEG of `scans` scans that holds no picture: one DC scan, then AC scans
// that each take a single component through the whole picture in a few dozen bytes (end-of-band
// runs). The first 2,647 scans progress as the format allows; further ones repeat them.
QByteArray ScanFloodJpeg(int width, int height, int scans);

// An 8-bit run-length BMP whose data is `data` (followed by nothing), with a one-colour palette.
QByteArray RunLengthBmp(int width, int height, const std::vector<uint8_t>& data);

}  // namespace Fixture
