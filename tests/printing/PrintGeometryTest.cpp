#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "certificate/PrintGeometry.h"

namespace {
// A printer of `dotsPerInch`, converting as a driver does: linear, rounded to whole numbers.
PrintUnitConverter PrinterOf(int dotsPerInch, std::vector<std::pair<int, int>>* calls = nullptr) {
    return [dotsPerInch, calls](int value, int mode) {
        if (calls) calls->push_back({value, mode});
        if (mode == 1 || mode == 2) return static_cast<int>(std::lround(value * dotsPerInch / 254.0));
        return static_cast<int>(std::lround(value * 254.0 / dotsPerInch));
    };
}

// The default certificate's layout on the 600 x 400 canvas.
constexpr LayoutResult DefaultLayout{54, 143, 334, 227};

struct GeometryCase {
    const char* name;
    int widthMm, heightMm, dotsPerInch;
    PageRect seal, picture;
};

const GeometryCase Cases[] = {
    // The worked example: a printer whose device pixel is one PageUnit.
    {"DefaultPaper254Dpi", 245, 170, 254, {1373, 1035, 400, 400}, {22, 60, 2350, 1550}},
    {"A4Paper", 297, 210, 254, {1665, 1289, 400, 400}, {26, 75, 2870, 1950}},
    {"A5Paper", 210, 148, 254, {1177, 895, 400, 400}, {18, 52, 2000, 1330}},
    // At 1200 dpi the canvas pixels 54 and 600 become 11 and 127 PageUnits: the rounding of
    // the conversions shows in the picture's place.
    {"DefaultPaper1200Dpi", 245, 170, 1200, {1373, 1035, 400, 400}, {21, 60, 2350, 1550}},
    {"DefaultPaper600Dpi", 245, 170, 600, {1373, 1035, 400, 400}, {22, 61, 2350, 1550}},
    // The smallest size that makes a page: the seal's top is negative and truncated toward zero.
    {"SmallestPaper", 11, 16, 254, {61, -150, 400, 400}, {0, 5, 10, 10}},
};
}  // namespace

class PrintGeometryCases : public testing::TestWithParam<GeometryCase> {};

TEST_P(PrintGeometryCases, PlacesSealAndCanvasPicture) {
    const GeometryCase& c = GetParam();
    const PrintFrame frame{c.widthMm, c.heightMm, 600, 400};
    EXPECT_EQ(SealRectOnPage(frame, DefaultLayout, PrinterOf(c.dotsPerInch)), c.seal);
    EXPECT_EQ(CanvasPictureRectOnPage(frame, DefaultLayout, PrinterOf(c.dotsPerInch)), c.picture);
}

INSTANTIATE_TEST_SUITE_P(Papers, PrintGeometryCases, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<GeometryCase>& info) { return info.param.name; });

TEST(PrintGeometry, AsksThePrinterInTheAlgorithmsOrder) {
    std::vector<std::pair<int, int>> calls;
    const PrintFrame frame{245, 170, 600, 400};
    SealRectOnPage(frame, DefaultLayout, PrinterOf(254, &calls));
    CanvasPictureRectOnPage(frame, DefaultLayout, PrinterOf(254, &calls));
    const std::vector<std::pair<int, int>> expected{{334, 1}, {600, 1}, {227, 2}, {400, 2},
                                                    {54, 3},  {600, 3}, {143, 4}, {400, 4}};
    EXPECT_EQ(calls, expected);
}

TEST(PrintGeometry, SealIsFortyMillimetresWhateverTheLayout) {
    const PrintFrame frame{415, 298, 600, 400};
    for (const LayoutResult layout : {LayoutResult{0, 0, -60, -60}, LayoutResult{54, 143, 300, 180},
                                      LayoutResult{54, 143, 599, 399}}) {
        const PageRect seal = SealRectOnPage(frame, layout, PrinterOf(300));
        EXPECT_EQ(seal.Width, 400);
        EXPECT_EQ(seal.Height, 400);
    }
}

TEST(PrintGeometry, TruncatesTowardZero) {
    EXPECT_EQ(TruncateToPageUnits(1373.99), 1373);
    EXPECT_EQ(TruncateToPageUnits(-150.9), -150);
    EXPECT_EQ(TruncateToPageUnits(-0.5), 0);
    EXPECT_EQ(TruncateToPageUnits(std::nan("")), 0);
    EXPECT_EQ(TruncateToPageUnits(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(TruncateToPageUnits(-1e300), std::numeric_limits<int>::min());
}
