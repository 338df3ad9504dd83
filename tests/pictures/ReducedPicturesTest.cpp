// LoadPictureFor: pictures larger than their use come out at the size that use needs, with their
// content where it belongs, and without the full-size picture ever being allocated.
#include <png.h>

#include <functional>

#include "AllocationProbe.h"
#include "Encoders.h"
#include "PictureChecks.h"
#include "pictures/PictureDecoders.h"
#include "pictures/Pictures.h"

namespace {
const QRgb TopLeft = qRgb(200, 30, 40), TopRight = qRgb(20, 160, 60), BottomLeft = qRgb(230, 200, 40),
           BottomRight = qRgb(40, 40, 200);

QRgb Quadrant(int x, int y, int width, int height) {
    const bool right = x >= width / 2, bottom = y >= height / 2;
    return bottom ? (right ? BottomRight : BottomLeft) : (right ? TopRight : TopLeft);
}

Fixture::RowSource Quadrants(int width, int height) {
    return [=](int y, QRgb* row) {
        for (int x = 0; x < width; ++x) row[x] = Quadrant(x, y, width, height);
    };
}

QImage QuadrantImage(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    const Fixture::RowSource rows = Quadrants(width, height);
    for (int y = 0; y < height; ++y) rows(y, reinterpret_cast<QRgb*>(picture.scanLine(y)));
    return picture;
}

QByteArray QuadrantBmp(int width, int height, int bits, bool topDown) {
    Fixture::BmpLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bits = bits;
    layout.topDown = topDown;
    layout.pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) layout.pixels[static_cast<size_t>(y) * width + x] = Quadrant(x, y, width, height) & 0xFFFFFF;
    return Fixture::Bmp(layout);
}

// The quadrant picture as run-length data: each row is two runs of a palette colour, 255 pixels
// at most a run.
QByteArray QuadrantRunLengthBmp(int width, int height) {
    std::vector<uint8_t> data;
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        const bool bottom = height - 1 - fileRow >= height / 2;
        for (int half = 0; half < 2; ++half) {
            const uint8_t index = static_cast<uint8_t>((bottom ? 2 : 0) + half);
            for (int left = width / 2; left > 0; left -= 255) {
                data.push_back(static_cast<uint8_t>(std::min(left, 255)));
                data.push_back(index);
            }
        }
        data.push_back(0);
        data.push_back(0);
    }
    data.push_back(0);
    data.push_back(1);
    Fixture::BmpLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bits = 8;
    layout.compression = 1;
    layout.palette = {TopLeft & 0xFFFFFF, TopRight & 0xFFFFFF, BottomLeft & 0xFFFFFF, BottomRight & 0xFFFFFF};
    layout.colourCount = 4;
    layout.rleData = data;
    return Fixture::Bmp(layout);
}

QByteArray QuadrantPng(int width, int height, int colourType, bool interlaced) {
    Fixture::PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colourType = colourType;
    layout.interlaced = interlaced;
    const QRgb colours[4] = {TopLeft, TopRight, BottomLeft, BottomRight};
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        for (QRgb c : colours)
            for (int v : {qRed(c), qGreen(c), qBlue(c)}) layout.palette.push_back(static_cast<uint8_t>(v));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb c = Quadrant(x, y, width, height);
            if (colourType == PNG_COLOR_TYPE_PALETTE) {
                layout.samples.push_back(static_cast<uint16_t>(std::find(colours, colours + 4, c) - colours));
                continue;
            }
            for (int v : {qRed(c), qGreen(c), qBlue(c)}) layout.samples.push_back(static_cast<uint16_t>(v));
            if (colourType == PNG_COLOR_TYPE_RGB_ALPHA) layout.samples.push_back(255);
        }
    }
    return Fixture::Png(layout);
}

// 2400 x 1600, 4 bytes a pixel at full size: 15 MB.
constexpr int Width = 2400, Height = 1600;
constexpr size_t FullSizeBytes = size_t{Width} * Height * 4;

struct QuadrantCase {
    const char* name;
    std::function<QByteArray()> make;
    int tolerance;  // lossy formats drift from the colours they were given
    // No single allocation reaches this. A progressive JPEG decoded at more than 1/8 scale keeps
    // every coefficient of the picture until its last scan, 2 bytes a luma pixel in one block:
    // that much it must take.
    size_t ceiling = FullSizeBytes / 2;
};

std::vector<QuadrantCase> QuadrantCases() {
    return {
        {"baseline JPEG", [] { return Fixture::JpegFromRows(Width, Height, Quadrants(Width, Height), 95); }, 8},
        {"progressive JPEG", [] { return Fixture::JpegFromRows(Width, Height, Quadrants(Width, Height), 95, true); }, 8,
         FullSizeBytes},
        {"Adobe CMYK JPEG", [] { return Fixture::Jpeg(QuadrantImage(Width, Height), Fixture::JpegKind::InvertedCmyk, 95); },
         8},
        {"RGB PNG", [] { return Fixture::PngFromRows(Width, Height, Quadrants(Width, Height)); }, 0},
        {"RGBA PNG", [] { return Fixture::PngFromRows(Width, Height, Quadrants(Width, Height), true); }, 0},
        {"interlaced palette PNG", [] { return QuadrantPng(Width, Height, PNG_COLOR_TYPE_PALETTE, true); }, 0},
        {"24-bit BMP, bottom row first", [] { return QuadrantBmp(Width, Height, 24, false); }, 0},
        {"32-bit BMP, top row first", [] { return QuadrantBmp(Width, Height, 32, true); }, 0},
        {"run-length BMP", [] { return QuadrantRunLengthBmp(Width, Height); }, 0},
    };
}
}  // namespace

TEST(LoadPictureFor, FitsThePictureInsideTheBoundsKeepingItsShape) {
    const struct {
        QSize picture, atMost, expected;
    } cases[] = {
        {{7016, 9921}, {1200, 800}, {566, 800}},   // an A3 scan for the preview: the height binds
        {{4000, 3000}, {1200, 800}, {1067, 800}},  // 1066.67 rounds up
        {{3000, 1000}, {1200, 800}, {1200, 400}},  // the width binds
        {{2000, 2000}, {945, 945}, {945, 945}},
        {{300, 200}, {1200, 800}, {300, 200}},     // never enlarged
        {{1200, 800}, {1200, 800}, {1200, 800}},
        {{10000, 1}, {945, 945}, {945, 1}},        // never thinner than a pixel
        {{3, 2}, {2, 2}, {2, 1}},
        {{5000, 100}, {0, 50}, {2500, 50}},        // a side of 0 sets no bound
        {{5000, 100}, {-1, -1}, {5000, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 in %3x%4")
                         .arg(c.picture.width()).arg(c.picture.height()).arg(c.atMost.width()).arg(c.atMost.height())
                         .toStdString());
        EXPECT_EQ(FittedSize(c.picture, c.atMost), c.expected);
    }
}

TEST(LoadPictureFor, LargePicturesComeOutSmallWithTheirQuadrantsInPlace) {
    // 2400 x 1600 into 300 x 300 is exactly an eighth: the quadrants meet between columns 149 and
    // 150 and rows 99 and 100; into 700 x 700 (700 x 467) the middle row straddles the boundary
    // and averages its two colours.
    for (const QuadrantCase& c : QuadrantCases()) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = c.make();
        ASSERT_FALSE(bytes.isEmpty());
        for (const QSize atMost : {QSize(300, 300), QSize(700, 700)}) {
            AllocationProbe::Reset();
            const PictureLoad load = LoadPictureFor(bytes, atMost);
            const size_t largest = AllocationProbe::Largest();
            ASSERT_FALSE(load.picture.isNull()) << load.reason.toStdString();
            EXPECT_TRUE(load.reason.isEmpty());
            const QImage& p = load.picture;
            EXPECT_EQ(p.format(), QImage::Format_ARGB32);
            ASSERT_EQ(p.size(), atMost.width() == 300 ? QSize(300, 200) : QSize(700, 467));
            // The full-size picture never existed.
            if (AllocationProbe::Active()) EXPECT_LT(largest, c.ceiling);

            const int w = p.width(), h = p.height();
            const struct {
                QPoint at;
                QRgb colour;
            } expected[] = {
                {{w / 4, h / 4}, TopLeft},
                {{3 * w / 4, h / 4}, TopRight},
                {{w / 4, 3 * h / 4}, BottomLeft},
                {{3 * w / 4, 3 * h / 4}, BottomRight},
                {{0, 0}, TopLeft},
                {{w - 1, 0}, TopRight},
                {{0, h - 1}, BottomLeft},
                {{w - 1, h - 1}, BottomRight},
            };
            for (const auto& e : expected)
                EXPECT_TRUE(Near(p.pixel(e.at), e.colour, c.tolerance))
                    << "at " << e.at.x() << "," << e.at.y() << ": " << Describe(p.pixel(e.at)) << " expected "
                    << Describe(e.colour);
            if (c.tolerance > 0) continue;
            if (w == 300) {
                // Exact eighths: no pixel straddles a boundary.
                EXPECT_EQ(p.pixel(149, 99), TopLeft);
                EXPECT_EQ(p.pixel(150, 99), TopRight);
                EXPECT_EQ(p.pixel(149, 100), BottomLeft);
                EXPECT_EQ(p.pixel(150, 100), BottomRight);
            } else {
                // Row 233 covers source rows 797.9 to 801.4: half of it above the middle (800).
                const QRgb top = TopLeft, bottom = BottomLeft;
                const QRgb middle = qRgb((qRed(top) + qRed(bottom)) / 2, (qGreen(top) + qGreen(bottom)) / 2,
                                         (qBlue(top) + qBlue(bottom)) / 2);
                EXPECT_TRUE(Near(p.pixel(100, 233), middle, 20)) << Describe(p.pixel(100, 233));
                EXPECT_EQ(p.pixel(100, 232), TopLeft);
                EXPECT_EQ(p.pixel(100, 234), BottomLeft);
            }
        }
    }
}

TEST(LoadPictureFor, EachPixelIsTheAverageOfTheAreaItCovers) {
    // Red, white, blue in a row of three, into two pixels of 1.5 source pixels each: the middle
    // pixel is shared half and half.
    Fixture::BmpLayout three;
    three.width = 3;
    three.height = 1;
    three.pixels = {0xFF0000, 0xFFFFFF, 0x0000FF};
    const QImage p = LoadPictureFor(Fixture::Bmp(three), QSize(2, 2)).picture;
    ASSERT_EQ(p.size(), QSize(2, 1));
    EXPECT_EQ(p.pixel(0, 0), qRgb(255, 85, 85)) << Describe(p.pixel(0, 0));
    EXPECT_EQ(p.pixel(1, 0), qRgb(85, 85, 255)) << Describe(p.pixel(1, 0));

    // Opaque red beside fully transparent green: half covered, and still red; the transparent
    // pixel lends no colour.
    Fixture::PngLayout pair;
    pair.width = 2;
    pair.height = 1;
    pair.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    pair.samples = {255, 0, 0, 255, 0, 255, 0, 0};
    const QImage q = LoadPictureFor(Fixture::Png(pair), QSize(1, 1)).picture;
    ASSERT_EQ(q.size(), QSize(1, 1));
    EXPECT_EQ(q.pixel(0, 0), qRgba(255, 0, 0, 128)) << Describe(q.pixel(0, 0));
    // Beside green of alpha 85 instead, green lends a quarter of the colour (85 of 340).
    pair.samples = {255, 0, 0, 255, 0, 255, 0, 85};
    const QImage r = LoadPictureFor(Fixture::Png(pair), QSize(1, 1)).picture;
    ASSERT_EQ(r.size(), QSize(1, 1));
    EXPECT_EQ(r.pixel(0, 0), qRgba(191, 64, 0, 170)) << Describe(r.pixel(0, 0));
}

TEST(LoadPictureFor, InterlacedPassesLandWhereTheirRowsAndColumnsBelong) {
    // Odd sizes leave some of the seven passes short or empty. Reduced by much, the passes are
    // summed as they come; reduced by little, the picture is read whole first. Either way the
    // result is the one the same picture gives without interlacing.
    for (const QSize size : {QSize(37, 23), QSize(9, 3), QSize(1, 5), QSize(64, 64)}) {
        Fixture::PngLayout layout;
        layout.width = size.width();
        layout.height = size.height();
        layout.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                for (int channel = 0; channel < 4; ++channel)
                    layout.samples.push_back(static_cast<uint16_t>(channel == 3 ? 128 + (x * 7 + y * 3) % 128
                                                                                : (x * 37 + y * 101 + channel * 53) % 256));
        const QByteArray plain = Fixture::Png(layout);
        layout.interlaced = true;
        const QByteArray interlaced = Fixture::Png(layout);
        for (const QSize atMost : {QSize(4, 4), size - QSize(1, 1), size}) {
            if (atMost.isEmpty()) continue;
            SCOPED_TRACE(QStringLiteral("%1x%2 into %3x%4")
                             .arg(size.width()).arg(size.height()).arg(atMost.width()).arg(atMost.height())
                             .toStdString());
            const QImage expected = LoadPictureFor(plain, atMost).picture;
            const QImage actual = LoadPictureFor(interlaced, atMost).picture;
            ASSERT_FALSE(expected.isNull());
            ASSERT_EQ(actual.size(), expected.size());
            for (int y = 0; y < expected.height(); ++y)
                for (int x = 0; x < expected.width(); ++x)
                    ASSERT_TRUE(Near(actual.pixel(x, y), expected.pixel(x, y), 1))
                        << "at " << x << "," << y << ": " << Describe(actual.pixel(x, y)) << " expected "
                        << Describe(expected.pixel(x, y));
        }
    }
}

TEST(LoadPictureFor, PicturesWithinTheBoundsComeOutWholeAndUnchanged) {
    for (const QuadrantCase& c : QuadrantCases()) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = c.make();
        const QImage full = LoadPicture(bytes);
        ASSERT_EQ(full.size(), QSize(Width, Height));
        for (const auto& [at, colour] : {std::pair{QPoint(1199, 799), TopLeft}, std::pair{QPoint(1200, 799), TopRight},
                                         std::pair{QPoint(1199, 800), BottomLeft}, std::pair{QPoint(1200, 800), BottomRight},
                                         std::pair{QPoint(0, 0), TopLeft}, std::pair{QPoint(Width - 1, Height - 1), BottomRight}})
            if (c.tolerance == 0) EXPECT_EQ(full.pixel(at), colour) << at.x() << "," << at.y() << " " << Describe(full.pixel(at));
        // Exactly as large as the bounds, or smaller: never enlarged, never resampled.
        EXPECT_EQ(LoadPictureFor(bytes, QSize(Width, Height)).picture, full);
        EXPECT_EQ(LoadPictureFor(bytes, QSize(Width * 2, Height * 3)).picture, full);
    }
}
