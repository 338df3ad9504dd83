/*
 * Builds BMP files byte by byte with Fixture::Bmp for every header size, bit depth, compression
 * and row order, decodes them with LoadPicture, and checks each pixel against the colour its
 * stored value stands for. Each case pairs a function giving the value written for a pixel with a
 * function turning that value into the expected QRgb, so one loop checks palettes, bit masks and
 * direct colours alike. A second test traces 8-bit and 4-bit run-length data through runs,
 * literals, jumps and end codes. A last test decodes a BMP written by Qt.
 */
#include <QBuffer>

#include <cmath>
#include <functional>

#include "Encoders.h"
#include "PictureChecks.h"
#include "pictures/Pictures.h"

namespace {
// A channel of `bits` bits at `shift`, as its nearest 8-bit value.
int Widen(uint32_t pixel, int shift, int bits) {
    // The channel's all-ones value is its top. For example, 5 bits give 31, and a stored 16 widens
    // to 16 * 255 / 31 = 131.6, which rounds to 132.
    const uint32_t maximum = (1u << bits) - 1;
    return static_cast<int>(std::lround(((pixel >> shift) & maximum) * 255.0 / maximum));
}

// Gives count colours as 0xRRGGBB, with each channel a different linear function of the index
// taken mod 256, so that neighbouring entries differ. Entry 0, for example, is red 0, green 40,
// blue 200.
std::vector<uint32_t> Palette(int count) {
    std::vector<uint32_t> colours;
    for (int i = 0; i < count; ++i) colours.push_back(((i * 67) % 256) << 16 | ((i * 131 + 40) % 256) << 8 | ((i * 29 + 200) % 256));
    return colours;
}

// Turns a 24-bit colour into an opaque QRgb by setting the alpha byte to 255.
QRgb Rgb(uint32_t rgb) { return 0xFF000000u | rgb; }

// The loop fills layout.pixels from stored, row by row, before encoding, so a case's layout is
// built without pixels.
struct BmpCase {
    const char* name;
    Fixture::BmpLayout layout;
    std::function<uint32_t(int x, int y)> stored;  // the value written for each pixel
    std::function<QRgb(uint32_t)> colour;          // the colour that value stands for
    int tolerance = 0;
};

// Defaults to a 5 x 3 uncompressed picture, a width whose rows need padding at most depths.
Fixture::BmpLayout Layout(int infoSize, int bits, uint32_t compression = 0, int width = 5, int height = 3) {
    Fixture::BmpLayout layout;
    layout.infoSize = infoSize;
    layout.bits = bits;
    layout.compression = compression;
    layout.width = width;
    layout.height = height;
    return layout;
}

// Multiplies and wraps in unsigned arithmetic, so that neighbouring pixels get unrelated 32-bit
// values; callers mask the result or take it modulo to fit the depth.
uint32_t Pattern(int x, int y) { return static_cast<uint32_t>(x * 2654435761u + y * 40503u + 12345u) * 2246822519u; }
}  // namespace

TEST(DecodeBmp, EveryHeaderDepthAndLayoutGivesItsPixels) {
    const auto palette256 = Palette(256);
    // An index past the palette expects opaque black, which the short-palette case relies on.
    auto fromPalette = [](const std::vector<uint32_t>& colours) {
        return [colours](uint32_t index) { return index < colours.size() ? Rgb(colours[index]) : qRgb(0, 0, 0); };
    };
    // Gives indices in [0, count), spread by Pattern.
    auto indices = [](int count) { return [count](int x, int y) { return Pattern(x, y) % static_cast<uint32_t>(count); }; };
    // Each channel is a (shift, bits) pair for Widen. An alpha width of 0 means the format has no
    // alpha, and the pixel is then expected opaque.
    auto masked = [](int rs, int rb, int gs, int gb, int bs, int bb, int as, int ab) {
        return [=](uint32_t p) {
            return qRgba(Widen(p, rs, rb), Widen(p, gs, gb), Widen(p, bs, bb), ab ? Widen(p, as, ab) : 255);
        };
    };
    // The full 32-bit value, used where the depth keeps every bit or the decoder must ignore some.
    auto any = [](int x, int y) { return Pattern(x, y); };
    // Keeps 24 bits, so the top byte is zero; the all-zero alpha case depends on this.
    auto rgb24 = [](int x, int y) { return Pattern(x, y) & 0xFFFFFF; };

    std::vector<BmpCase> cases;
    {
        // A 12-byte core header: Bmp writes 16-bit dimensions and three-byte palette entries for
        // it.
        auto s = Layout(12, 8);
        s.palette = palette256;
        cases.push_back({"core header, 8 bits", s, indices(256), fromPalette(palette256)});
    }
    // Rgb is the expected colour because the stored value already is 0xRRGGBB.
    cases.push_back({"core header, 24 bits", Layout(12, 24), rgb24, Rgb});
    {
        // 13 pixels at 1 bit fill 13 bits, so each row ends in a partial byte and is padded to 4
        // bytes.
        auto s = Layout(40, 1, 0, 13, 3);
        s.palette = Palette(2);
        cases.push_back({"1 bit", s, indices(2), fromPalette(s.palette)});
    }
    {
        // 7 pixels at 4 bits fill 3.5 bytes, so the last nibble of the row is padding.
        auto s = Layout(40, 4, 0, 7, 3);
        s.palette = Palette(16);
        cases.push_back({"4 bits", s, indices(16), fromPalette(s.palette)});
    }
    {
        // A short palette: indices past it are black.
        auto s = Layout(40, 8, 0, 6, 4);
        // Only 20 entries are written and declared, while indices(26) produces 20 to 25 too; those
        // pixels must decode black.
        s.palette = Palette(20);
        s.colourCount = 20;
        cases.push_back({"8 bits, 20 colours", s, indices(26), fromPalette(s.palette)});
    }
    // Without masks, 16-bit data is 5-5-5 with red at bit 10. For example, 0x7FFF is white, and
    // the top bit is masked off because it carries nothing.
    cases.push_back({"16 bits, 5-5-5", Layout(40, 16), [](int x, int y) { return Pattern(x, y) & 0x7FFF; },
                     masked(10, 5, 5, 5, 0, 5, 0, 0)});
    // 7 pixels at 3 bytes take 21 bytes, padded to 24.
    cases.push_back({"24 bits", Layout(40, 24, 0, 7, 3), rgb24, Rgb});
    {
        auto s = Layout(40, 24, 0, 6, 4);
        // Bmp writes a negative height and stores rows top first.
        s.topDown = true;
        cases.push_back({"24 bits, top-down", s, rgb24, Rgb});
    }
    // The fourth byte of an uncompressed 32-bit pixel is padding, whatever it holds.
    cases.push_back({"32 bits", Layout(40, 32), any, [](uint32_t p) { return Rgb(p & 0xFFFFFF); }});
    {
        // Compression 3 with a 40-byte header: Bmp writes the three masks right after the header.
        auto s = Layout(40, 16, 3);
        s.masks = {0xF800, 0x07E0, 0x001F};
        cases.push_back({"16 bits, bit fields 5-6-5", s, [](int x, int y) { return Pattern(x, y) & 0xFFFF; },
                         masked(11, 5, 5, 6, 0, 5, 0, 0)});
    }
    {
        // Red in the lowest byte and blue in the third byte, the reverse of the usual order.
        auto s = Layout(40, 32, 3);
        s.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
        cases.push_back({"32 bits, bit fields in reverse order", s, any, masked(0, 8, 8, 8, 16, 8, 0, 0)});
    }
    {
        // Compression 6 with four masks: the top byte is alpha, taken from whatever the pixel
        // holds.
        auto s = Layout(40, 32, 6);
        s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        cases.push_back({"32 bits, alpha bit fields", s, any, masked(16, 8, 8, 8, 0, 8, 24, 8)});
    }
    {
        // A 52-byte header carries its three masks inside the header rather than after it.
        auto s = Layout(52, 16, 3);
        s.masks = {0xF800, 0x07E0, 0x001F};
        cases.push_back({"V2 header, 5-6-5", s, [](int x, int y) { return Pattern(x, y) & 0xFFFF; },
                         masked(11, 5, 5, 6, 0, 5, 0, 0)});
    }
    {
        // A 56-byte header carries four masks; with 0xF000, alpha sits at shift 12 and has 4 bits.
        auto s = Layout(56, 16, 3);
        s.masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
        cases.push_back({"V3 header, 4-4-4-4", s, [](int x, int y) { return Pattern(x, y) & 0xFFFF; },
                         masked(8, 4, 4, 4, 0, 4, 12, 4)});
    }
    {
        // A 108-byte header, padded with zeros after the masks, over a 4 x 5 picture.
        auto s = Layout(108, 32, 3, 4, 5);
        s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        cases.push_back({"V4 header, ARGB", s, any, masked(16, 8, 8, 8, 0, 8, 24, 8)});
    }
    {
        // An alpha mask over nothing but zeros means an opaque picture.
        auto s = Layout(124, 32, 3);
        // The alpha mask is present, but rgb24 leaves every top byte zero, so each pixel is
        // expected opaque rather than transparent.
        s.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        cases.push_back({"V5 header, alpha all zero", s, rgb24, Rgb});
    }
    {
        // Width 9 at 8 bits takes 9 bytes, padded to 12, with rows stored top first.
        auto s = Layout(124, 8, 0, 9, 2);
        s.topDown = true;
        s.palette = palette256;
        cases.push_back({"V5 header, 8 bits, top-down", s, indices(256), fromPalette(palette256)});
    }

    // SCOPED_TRACE names the case in every failure raised inside this iteration.
    for (BmpCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Pixels are pushed row by row, matching Bmp's index y * width + x.
        for (int y = 0; y < c.layout.height; ++y)
            for (int x = 0; x < c.layout.width; ++x) c.layout.pixels.push_back(c.stored(x, y));
        const QImage picture = LoadPicture(Fixture::Bmp(c.layout));
        ASSERT_FALSE(picture.isNull());
        ASSERT_EQ(picture.size(), QSize(c.layout.width, c.layout.height));
        // Every depth and header must come out as ARGB32.
        EXPECT_EQ(picture.format(), QImage::Format_ARGB32);
        int wrong = 0;
        for (int y = 0; y < c.layout.height; ++y)
            for (int x = 0; x < c.layout.width; ++x) {
                const QRgb expected = c.colour(c.stored(x, y));
                // Near with a tolerance of 1 allows the decoder to round widened channels
                // differently. Only the first three mismatches are reported, but all are counted.
                if (!Near(picture.pixel(x, y), expected, 1) && ++wrong <= 3)
                    ADD_FAILURE() << "at " << x << "," << y << ": " << Describe(picture.pixel(x, y)) << " expected "
                                  << Describe(expected);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(DecodeBmp, RunLengthDataWithRunsLiteralsJumpsAndEnds) {
    // Pixels the run-length data never reaches are expected as fully transparent black.
    const QRgb T = qRgba(0, 0, 0, 0);
    const QRgb R = qRgb(255, 0, 0), G = qRgb(0, 255, 0), B = qRgb(0, 0, 255), W = qRgb(255, 255, 255);
    {
        SCOPED_TRACE("RLE8");
        // Compression 1 is 8-bit run-length data over a 6 x 4 picture with a four-entry palette:
        // red, green, blue, white.
        auto s = Layout(40, 8, 1, 6, 4);
        s.palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        s.colourCount = 4;
        // The data starts at the bottom row. Index 1 is green, and the literal's indices 2, 0, 3
        // give blue, red, white; the jump moves from column 2 of row 2 to column 4 of row 1.
        s.rleData = {
            3, 1, 0, 3, 2, 0, 3, 0, 0, 0,  // bottom row: a run, a literal of three (padded), line end
            2, 2, 0, 2, 2, 1,              // two blue, then jump 2 right and 1 up
            2, 0, 0, 0,                    // two red, line end
            6, 3, 0, 1,                    // six white, end of picture
        };
        // Listed top row first, while the data fills the picture from the bottom up.
        const QRgb expected[4][6] = {
            {W, W, W, W, W, W},
            {T, T, T, T, R, R},
            {B, B, T, T, T, T},
            {G, G, G, B, R, W},
        };
        const QImage picture = LoadPicture(Fixture::Bmp(s));
        ASSERT_EQ(picture.size(), QSize(6, 4));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(picture.pixel(x, y), expected[y][x]) << x << "," << y << " " << Describe(picture.pixel(x, y));
    }
    {
        SCOPED_TRACE("RLE4");
        // Compression 2 is 4-bit run-length data: a run byte holds two indices that alternate
        // along the run.
        auto s = Layout(40, 4, 2, 5, 2);
        s.palette = Palette(16);
        // The bottom row is a run of five alternating 1 and 2. Next comes a line end, then a
        // literal of five nibbles, 3 to 7, in three bytes plus one pad byte to keep an even count,
        // then end of picture.
        s.rleData = {5, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 1};
        // Top row first: the literal fills row 0, and the run fills row 1.
        const int indices[2][5] = {{3, 4, 5, 6, 7}, {1, 2, 1, 2, 1}};
        const QImage picture = LoadPicture(Fixture::Bmp(s));
        ASSERT_EQ(picture.size(), QSize(5, 2));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(picture.pixel(x, y), Rgb(s.palette[static_cast<size_t>(indices[y][x])])) << x << "," << y;
    }
}

TEST(DecodeBmp, ReadsWhatAnotherEncoderWrites) {
    // Every channel stays within 0 to 255 for these coordinates: at most 180 red, 160 green, and
    // 195 to 255 blue.
    QImage source(7, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) source.setPixel(x, y, qRgb(x * 30, y * 80, 255 - x * 10));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buffer, "BMP"));
    const QImage picture = LoadPicture(bytes);
    ASSERT_FALSE(picture.isNull());
    // The comparison is exact: an opaque 24-bit BMP must decode to the same pixels after the
    // format change.
    EXPECT_EQ(picture, source.convertToFormat(QImage::Format_ARGB32));
}
