/*
 * Writes a PNG for each colour type and bit depth through Fixture::Png, some with tRNS
 * transparency or Adam7 interlacing, decodes it with LoadPicture and compares every pixel exactly
 * with a colour worked out independently. Level gives each sample's value, and Stored turns it
 * into what the file holds. SpecFor assembles the layout from these, and Expected applies the PNG
 * rules to the same levels: scaling low depths up to 8 bits, a palette whose entries past the
 * listed alphas are opaque, and a colour key that makes matching pixels transparent. A last test
 * decodes a PNG written by Qt.
 */
#include <png.h>

#include <QBuffer>

#include "Encoders.h"
#include "PictureChecks.h"
#include "pictures/Pictures.h"

namespace {
// Gray and palette pictures have one sample per pixel, so they fall into the default.
int ChannelCount(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        default:
            return 1;
    }
}

struct PngCase {
    const char* name;
    int colourType;
    int bitDepth;
    bool interlaced = false;
    bool transparency = false;  // a tRNS chunk: alphas for the first palette entries, or a colour key
    int width = 5, height = 3;
};

// Every sample of every pixel differs from its neighbours'; a 16-bit sample is the 8-bit value
// times 257 plus a little, so that it scales back to exactly that 8-bit value.
int Level(const PngCase& c, int x, int y, int channel) {
    // Depths 1, 2 and 4 allow 2, 4 and 16 levels. Depth 16 uses 256 levels too, which Stored
    // widens, so the expected value stays an 8-bit one.
    const int levels = c.bitDepth >= 8 ? 256 : 1 << c.bitDepth;
    return (x * 37 + y * 101 + channel * 53 + 11) % levels;
}

uint16_t Stored(const PngCase& c, int level) {
    // Depths up to 8 store the level itself.
    if (c.bitDepth != 16) return static_cast<uint16_t>(level);
    // For example, level 200 is stored as 51,500, which scales back to 200.39, giving 200 whether
    // truncated or rounded. Level 255 gets no extra, since 255 * 257 is already 65,535.
    return static_cast<uint16_t>(level * 257 + (level < 255 ? 100 : 0));
}

// Only low depths scale. For example, 2-bit level 2 gives 2 * 255 / 3 = 170, and 1-bit levels give
// 0 or 255.
int To8(const PngCase& c, int level) { return c.bitDepth >= 8 ? level : level * 255 / ((1 << c.bitDepth) - 1); }

// The same colour formula as the BMP test's palette, here as a QRgb.
QRgb PaletteColour(int i) { return qRgb((i * 67) % 256, (i * 131 + 40) % 256, (i * 29 + 200) % 256); }
// Index 0 has alpha 10, and each following index adds 90 modulo 256, so the alphas vary.
int PaletteAlpha(int i) { return (i * 90 + 10) % 256; }

// Samples go in row by row, with each pixel's channels interleaved, the order Png packs them in.
Fixture::PngLayout SpecFor(const PngCase& c) {
    Fixture::PngLayout layout;
    layout.width = c.width;
    layout.height = c.height;
    layout.colourType = c.colourType;
    layout.bitDepth = c.bitDepth;
    layout.interlaced = c.interlaced;
    const int channels = ChannelCount(c.colourType);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            for (int ch = 0; ch < channels; ++ch) layout.samples.push_back(Stored(c, Level(c, x, y, ch)));
    if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
        // The palette gets all 2^depth entries, so every index a sample can take is valid.
        for (int i = 0; i < (1 << c.bitDepth); ++i) {
            layout.palette.push_back(static_cast<uint8_t>(qRed(PaletteColour(i))));
            layout.palette.push_back(static_cast<uint8_t>(qGreen(PaletteColour(i))));
            layout.palette.push_back(static_cast<uint8_t>(qBlue(PaletteColour(i))));
        }
        // Fewer alphas than entries: the entries beyond them are opaque.
        if (c.transparency)
            for (int i = 0; i < std::max(1, (1 << c.bitDepth) / 2); ++i) layout.transparency.push_back(PaletteAlpha(i));
    } else if (c.transparency) {
        // The key is the colour of pixel (1, 1).
        for (int ch = 0; ch < ChannelCount(c.colourType); ++ch) layout.transparency.push_back(Stored(c, Level(c, 1, 1, ch)));
    }
    return layout;
}

QRgb Expected(const PngCase& c, int x, int y) {
    auto level = [&](int ch) { return Level(c, x, y, ch); };
    // A colour key applies only to non-palette types. A pixel is keyed when all its levels equal
    // those of pixel (1, 1), so another pixel with identical levels is transparent too.
    const bool keyed = c.transparency && c.colourType != PNG_COLOR_TYPE_PALETTE && [&] {
        for (int ch = 0; ch < ChannelCount(c.colourType); ++ch)
            if (level(ch) != Level(c, 1, 1, ch)) return false;
        return true;
    }();
    switch (c.colourType) {
        case PNG_COLOR_TYPE_GRAY: {
            const int g = To8(c, level(0));
            // A keyed gray pixel keeps its gray value and only loses its alpha.
            return qRgba(g, g, g, keyed ? 0 : 255);
        }
        case PNG_COLOR_TYPE_GRAY_ALPHA: {
            const int g = To8(c, level(0));
            // The alpha level is already 8-bit even at depth 16, since Stored widened it.
            return qRgba(g, g, g, level(1));
        }
        case PNG_COLOR_TYPE_RGB:
            // RGB exists only at depths 8 and 16, so levels are 8-bit values with no scaling.
            return qRgba(level(0), level(1), level(2), keyed ? 0 : 255);
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return qRgba(level(0), level(1), level(2), level(3));
        // The remaining colour type is palette; its sample is the index.
        default: {
            const int i = level(0);
            // The same count as SpecFor's alpha list: half the entries, but at least one, so a
            // 1-bit palette has an alpha for index 0 only.
            const bool hasAlpha = c.transparency && i < std::max(1, (1 << c.bitDepth) / 2);
            const QRgb colour = PaletteColour(i);
            return qRgba(qRed(colour), qGreen(colour), qBlue(colour), hasAlpha ? PaletteAlpha(i) : 255);
        }
    }
}
}  // namespace

TEST(DecodePng, EveryColourTypeAndDepthExpandsToArgb) {
    const PngCase cases[] = {
        {"gray 1", PNG_COLOR_TYPE_GRAY, 1},
        {"gray 2", PNG_COLOR_TYPE_GRAY, 2},
        {"gray 4", PNG_COLOR_TYPE_GRAY, 4},
        {"gray 8", PNG_COLOR_TYPE_GRAY, 8},
        {"gray 16", PNG_COLOR_TYPE_GRAY, 16},
        {"gray 8 with colour key", PNG_COLOR_TYPE_GRAY, 8, false, true},
        {"gray alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"gray alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
        {"rgb 8", PNG_COLOR_TYPE_RGB, 8},
        {"rgb 16", PNG_COLOR_TYPE_RGB, 16},
        {"rgb 8 with colour key", PNG_COLOR_TYPE_RGB, 8, false, true},
        {"rgba 8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"rgba 16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
        {"palette 1 with alpha", PNG_COLOR_TYPE_PALETTE, 1, false, true},
        {"palette 2", PNG_COLOR_TYPE_PALETTE, 2},
        {"palette 4 with alpha", PNG_COLOR_TYPE_PALETTE, 4, false, true},
        {"palette 8 with alpha", PNG_COLOR_TYPE_PALETTE, 8, false, true},
        {"interlaced rgba 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false, 11, 9},
        {"interlaced palette 4", PNG_COLOR_TYPE_PALETTE, 4, true, true, 13, 10},
        {"interlaced gray 16", PNG_COLOR_TYPE_GRAY, 16, true, false, 9, 9},
    };
    // Each case goes through the encoder and decoder separately, with SCOPED_TRACE naming it in
    // failures.
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = Fixture::Png(SpecFor(c));
        // Png returns an empty array when libpng raises an error, so this stops a bad layout
        // before decoding.
        ASSERT_FALSE(bytes.isEmpty());
        const QImage picture = LoadPicture(bytes);
        ASSERT_FALSE(picture.isNull());
        ASSERT_EQ(picture.size(), QSize(c.width, c.height));
        EXPECT_EQ(picture.format(), QImage::Format_ARGB32);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (picture.pixel(x, y) != Expected(c, x, y) && ++wrong <= 3)
                    ADD_FAILURE() << "at " << x << "," << y << ": " << Describe(picture.pixel(x, y)) << " expected "
                                  << Describe(Expected(c, x, y));
        EXPECT_EQ(wrong, 0);
    }
}

TEST(DecodePng, ReadsWhatAnotherEncoderWrites) {
    // Alpha falls from 255 by 20 per column, so the picture holds partly transparent pixels.
    QImage source(7, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x) source.setPixel(x, y, qRgba(x * 30, y * 60, 200, 255 - x * 20));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(source.save(&buffer, "PNG"));
    const QImage picture = LoadPicture(bytes);
    ASSERT_FALSE(picture.isNull());
    // Equality with the non-premultiplied ARGB32 source means alpha and colour come back
    // unchanged.
    EXPECT_EQ(picture, source);
}
