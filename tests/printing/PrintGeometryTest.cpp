#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "certificate/AlignmentPage.h"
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
    PageRect picture;
};

const GeometryCase Cases[] = {
    // The worked example: a printer whose device pixel is one PageUnit.
    {"DefaultPaper254Dpi", 245, 170, 254, {22, 60, 2350, 1550}},
    {"A4Paper", 297, 210, 254, {26, 75, 2870, 1950}},
    {"A5Paper", 210, 148, 254, {18, 52, 2000, 1330}},
    // At 1200 dpi the canvas pixels 54 and 600 become 11 and 127 PageUnits: the rounding of
    // the conversions shows in the picture's place.
    {"DefaultPaper1200Dpi", 245, 170, 1200, {21, 60, 2350, 1550}},
    {"DefaultPaper600Dpi", 245, 170, 600, {22, 61, 2350, 1550}},
    // The smallest size that makes a page.
    {"SmallestPaper", 11, 16, 254, {0, 5, 10, 10}},
};
}  // namespace

class PrintGeometryCases : public testing::TestWithParam<GeometryCase> {};

TEST_P(PrintGeometryCases, PlacesTheCanvasPicture) {
    const GeometryCase& c = GetParam();
    const PrintFrame frame{c.widthMm, c.heightMm, 600, 400};
    EXPECT_EQ(CanvasPictureRectOnPage(frame, DefaultLayout, PrinterOf(c.dotsPerInch), NoCalibration), c.picture);
}

INSTANTIATE_TEST_SUITE_P(Papers, PrintGeometryCases, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<GeometryCase>& info) { return info.param.name; });

TEST(PrintGeometry, AsksThePrinterInTheAlgorithmsOrder) {
    std::vector<std::pair<int, int>> calls;
    const PrintFrame frame{245, 170, 600, 400};
    CanvasPictureRectOnPage(frame, DefaultLayout, PrinterOf(254, &calls), NoCalibration);
    const std::vector<std::pair<int, int>> expected{{54, 3}, {600, 3}, {143, 4}, {400, 4}};
    EXPECT_EQ(calls, expected);
}

// The seal goes onto the page as the canvas does: its square of SealDiameter canvas pixels at
// SealLeft/SealTop, scaled by the canvas picture's 2350 / 600 across and 1550 / 400 down.
//   left = 22 + 334 * 2350 / 600 = 1330.1667;  top = 60 + 227 * 1550 / 400 = 939.625
//   120 pixels: 470 x 465 PageUnits (a 47 mm seal on the 245 mm certificate, as the preview
//   shows it on its 600 pixels)
TEST(PrintGeometry, TheSealIsTheCanvasSquareMappedOntoThePage) {
    const PageRect canvas{22, 60, 2350, 1550};
    const QRectF seal = SealRectOnPage(canvas, DefaultLayout, 120, 600, 400);
    EXPECT_NEAR(seal.left(), 1330.1667, 1e-3);
    EXPECT_NEAR(seal.top(), 939.625, 1e-9);
    EXPECT_NEAR(seal.width(), 470, 1e-9);
    EXPECT_NEAR(seal.height(), 465, 1e-9);
    // Its size follows the diameter; its centre follows the layout's centring.
    for (const int diameter : {60, 98, 200}) {
        const LayoutResult layout{54, 143, 394 - diameter / 2, 287 - diameter / 2};
        const QRectF square = SealRectOnPage(canvas, layout, diameter, 600, 400);
        EXPECT_NEAR(square.width(), diameter * 2350.0 / 600, 1e-9) << diameter;
        EXPECT_NEAR(square.center().x(), 22 + (394 - diameter / 2 + diameter / 2.0) * 2350.0 / 600, 1e-9);
        EXPECT_NEAR(square.center().y(), 60 + (287 - diameter / 2 + diameter / 2.0) * 1550.0 / 400, 1e-9);
    }
    EXPECT_TRUE(SealRectOnPage(canvas, DefaultLayout, 120, 0, 400).isEmpty());
}

TEST(PrintGeometry, TruncatesTowardZero) {
    EXPECT_EQ(TruncateToPageUnits(1373.99), 1373);
    EXPECT_EQ(TruncateToPageUnits(-150.9), -150);
    EXPECT_EQ(TruncateToPageUnits(-0.5), 0);
    EXPECT_EQ(TruncateToPageUnits(std::nan("")), 0);
    EXPECT_EQ(TruncateToPageUnits(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(TruncateToPageUnits(-1e300), std::numeric_limits<int>::min());
}

namespace {
// The worked example (default certificate, 245 x 170 mm, 254 dpi) before any truncation:
//   seal left   = 334 * 245 * 10 / 600 + 245 / 250 * 10             = 1373.6333…
//   seal top    = 227 * 170 * 10 / 400 + 1700 / 18 - 400 / 170 * 10 = 964.75 + 94.4444… - 23.5294…
//                                                                    = 1035.6650…
//   canvas left = 54 * 245 / 600 = 22.05;  canvas top = 143 * 170 / 400 = 60.775
//   canvas size = 2350 x 1550;  seal size = 400 x 400
// A correction maps each value v across to v * scaleX + offsetX (and down alike), the scale
// about the printable area's corner, and only then truncates toward zero.
struct CalibrationCase {
    const char* name;
    PrinterCalibration calibration;
    PageRect picture;
};

const CalibrationCase CalibrationCases[] = {
    // No correction: the worked example as it always was.
    {"None", {0, 0, 1000, 1000}, {22, 60, 2350, 1550}},
    // +1.5 mm across, -2.0 mm down, 101 % both ways:
    //   seal   1373.6333 * 1.01 + 15 = 1402.3697 -> 1402;  1035.6650 * 1.01 - 20 = 1026.0217 -> 1026
    //          400 * 1.01 = 404 (both ways)
    //   canvas 22.05 * 1.01 + 15 = 37.2705 -> 37;  60.775 * 1.01 - 20 = 41.38275 -> 41
    //          2350 * 1.01 = 2373.5 -> 2373;  1550 * 1.01 = 1565.5 -> 1565
    // (Truncating first and correcting after would put the seal at 1401: 1373 * 1.01 + 15.)
    {"WorkedExampleMovedAndScaled", {15, -20, 1010, 1010}, {37, 41, 2373, 1565}},
    // Offsets alone move every rectangle alike:
    //   seal 1373.6333 + 15 -> 1388, 1035.6650 - 20 -> 1015;  canvas 22.05 + 15 -> 37, 60.775 - 20 -> 40
    {"OffsetsOnly", {15, -20, 1000, 1000}, {37, 40, 2350, 1550}},
    // The limits, and a scale apart for each direction:
    //   seal   1373.6333 * 0.95 - 300 = 1004.9517 -> 1004;  1035.6650 * 1.05 + 300 = 1387.4483 -> 1387
    //          400 * 0.95 = 380;  400 * 1.05 = 420
    //   canvas 22.05 * 0.95 - 300 = -279.0525 -> -279;  60.775 * 1.05 + 300 = 363.8138 -> 363
    //          2350 * 0.95 = 2232.5 -> 2232;  1550 * 1.05 = 1627.5 -> 1627
    {"LimitsBothWays", {-300, 300, 950, 1050}, {-279, 363, 2232, 1627}},
};
}  // namespace

class CalibratedGeometry : public testing::TestWithParam<CalibrationCase> {};

TEST_P(CalibratedGeometry, CorrectsTheUnroundedPlaceAndSize) {
    const CalibrationCase& c = GetParam();
    const PrintFrame frame{245, 170, 600, 400};
    EXPECT_EQ(CanvasPictureRectOnPage(frame, DefaultLayout, PrinterOf(254), c.calibration), c.picture);
}

INSTANTIATE_TEST_SUITE_P(Corrections, CalibratedGeometry, testing::ValuesIn(CalibrationCases),
                         [](const testing::TestParamInfo<CalibrationCase>& info) { return info.param.name; });

TEST(PrintGeometry, CalibrationLimits) {
    struct Case {
        PrinterCalibration calibration;
        bool valid;
    } const cases[] = {
        {{0, 0, 1000, 1000}, true},    {{300, -300, 950, 1050}, true}, {{301, 0, 1000, 1000}, false},
        {{0, -301, 1000, 1000}, false}, {{0, 0, 949, 1000}, false},     {{0, 0, 1000, 1051}, false},
        {{0, 0, 0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidCalibration(c.calibration), c.valid)
            << c.calibration.OffsetX << " " << c.calibration.OffsetY << " " << c.calibration.ScaleX << " "
            << c.calibration.ScaleY;
}

namespace {
const PageLine* FindLine(const PageMarks& marks, QPointF from, QPointF to, double width) {
    for (const PageLine& line : marks.Lines)
        if (std::abs(line.From.x() - from.x()) < 1e-6 && std::abs(line.From.y() - from.y()) < 1e-6 &&
            std::abs(line.To.x() - to.x()) < 1e-6 && std::abs(line.To.y() - to.y()) < 1e-6 && line.Width == width)
            return &line;
    return nullptr;
}

bool HasLabel(const PageMarks& marks, const QString& text) {
    for (const PageLabel& label : marks.Labels)
        if (label.Text == text) return true;
    return false;
}
}  // namespace

// The alignment page of the worked example moved by +1.5 mm / -2.0 mm and scaled 101 %: every
// mark goes through the same correction as the certificate.
TEST(AlignmentPage, MarksLieWhereTheCorrectedCertificateLies) {
    const PrintFrame frame{245, 170, 600, 400};
    const PrinterCalibration calibration{15, -20, 1010, 1010};
    const PageMarks marks = LayOutAlignmentPage(frame, DefaultLayout, PrinterOf(254), 120,
                                                {QStringLiteral("办公室激光"), QDate(2026, 12, 12), calibration});

    // The paper: 0 .. 2450 across maps to 15 .. 2489.5, 0 .. 1700 down to -20 .. 1697; the
    // frame 10 mm inside it: 100 .. 2350 across to 116 .. 2388.5, 100 .. 1600 down to 81 .. 1596.
    EXPECT_NE(FindLine(marks, {116, 81}, {2388.5, 81}, 2), nullptr) << "top";
    EXPECT_NE(FindLine(marks, {2388.5, 81}, {2388.5, 1596}, 2), nullptr) << "right";
    EXPECT_NE(FindLine(marks, {2388.5, 1596}, {116, 1596}, 2), nullptr) << "bottom";
    EXPECT_NE(FindLine(marks, {116, 1596}, {116, 81}, 2), nullptr) << "left";

    // Ticks: the 10 mm one on the top edge at 100 * 1.01 + 15 = 116, 50 long before the scale
    // (-20 .. 30.5); the 5 mm one on the left edge at 50 * 1.01 - 20 = 30.5, 35 long (15 .. 50.35);
    // the 1 mm one on the right edge at 10 * 1.01 - 20 = -9.9, from 2489.5 in to 2430 * 1.01 + 15.
    EXPECT_NE(FindLine(marks, {116, -20}, {116, 30.5}, 1), nullptr);
    EXPECT_NE(FindLine(marks, {15, 30.5}, {50.35, 30.5}, 1), nullptr);
    EXPECT_NE(FindLine(marks, {2489.5, -9.9}, {2469.3, -9.9}, 1), nullptr) << "the right ruler runs inward";
    // Each ruler's 0 tick, 5 mm long, half its width (0.5) in from the paper's edge: the top
    // ruler's at 0.5 * 1.01 + 15 = 15.505 (-20 .. 30.5), the left one's at 0.5 * 1.01 - 20 = -19.495
    // (15 .. 65.5), the right one's from 2489.5 in to 2400 * 1.01 + 15 = 2439, the bottom one's
    // from 1697 up to 1650 * 1.01 - 20 = 1646.5.
    EXPECT_NE(FindLine(marks, {15.505, -20}, {15.505, 30.5}, 1), nullptr) << "the top ruler's 0";
    EXPECT_NE(FindLine(marks, {15, -19.495}, {65.5, -19.495}, 1), nullptr) << "the left ruler's 0";
    EXPECT_NE(FindLine(marks, {2489.5, -19.495}, {2439, -19.495}, 1), nullptr) << "the right ruler's 0";
    EXPECT_NE(FindLine(marks, {15.505, 1697}, {15.505, 1646.5}, 1), nullptr) << "the bottom ruler's 0";
    // One tick per millimetre inside each edge, 0 included: 2 x 245 + 2 x 170, then the frame (4),
    // two crosses (2 + 2) and the seal's square (4).
    EXPECT_EQ(marks.Lines.size(), 2u * 245 + 2u * 170 + 4 + 4 + 4);

    // The centre cross at (1225 * 1.01 + 15, 850 * 1.01 - 20) = (1252.25, 838.5), arms of 100.
    EXPECT_NE(FindLine(marks, {1152.25, 838.5}, {1352.25, 838.5}, 2), nullptr);
    EXPECT_NE(FindLine(marks, {1252.25, 738.5}, {1252.25, 938.5}, 2), nullptr);
    // The seal's cross at the centre of the seal as printed: the 120-pixel square at (334, 227)
    // on the corrected canvas picture (37, 41) 2373 x 1565, i.e. (1357.97, 929.1375)
    // 474.6 x 469.5, centred on (1595.27, 1163.8875).
    EXPECT_NE(FindLine(marks, {1535.27, 1163.8875}, {1655.27, 1163.8875}, 2), nullptr);
    EXPECT_NE(FindLine(marks, {1595.27, 1103.8875}, {1595.27, 1223.8875}, 2), nullptr);
    EXPECT_NE(FindLine(marks, {1357.97, 929.1375}, {1832.57, 929.1375}, 1), nullptr) << "the seal's square";

    // The page names its printer, date, size and correction, and numbers its rulers.
    for (const char16_t* text : {u"打印机：办公室激光", u"日期：2026年12月12日", u"证书尺寸：245 × 170 mm",
                                 u"校正：横向偏移 +1.5 mm，纵向偏移 -2.0 mm，横向比例 101.0 %，纵向比例 101.0 %", u"240",
                                 u"160"})
        EXPECT_TRUE(HasLabel(marks, QString::fromUtf16(text))) << QString::fromUtf16(text).toStdString();
    EXPECT_FALSE(HasLabel(marks, QStringLiteral("250"))) << "no number past the edge";
}

TEST(AlignmentPage, APdfFileSaysItHasNoCorrection) {
    const PageMarks marks = LayOutAlignmentPage({210, 148, 600, 400}, DefaultLayout, PrinterOf(254), 120,
                                                {QString(), QDate(2027, 1, 5), NoCalibration});
    EXPECT_TRUE(HasLabel(marks, QStringLiteral("打印机：PDF 文件（不作校正）")));
    EXPECT_TRUE(HasLabel(marks, QStringLiteral("校正：横向偏移 0.0 mm，纵向偏移 0.0 mm，横向比例 100.0 %，纵向比例 100.0 %")));
    // Uncorrected, the frame lies 10 mm inside the page's origin, and the rulers' 0 is written
    // three times: for the top and left rulers, the right one and the bottom one.
    EXPECT_NE(FindLine(marks, {100, 100}, {2000, 100}, 2), nullptr);
    int noughts = 0;
    for (const PageLabel& label : marks.Labels) noughts += label.Text == QStringLiteral("0") ? 1 : 0;
    EXPECT_EQ(noughts, 3);
}

// A printer whose printable area ends before the frame's 10 mm: those sides move 1 mm inside the
// area, the others stay where they were, and the page says so. A PDF file's whole page prints.
struct FrameCase {
    const char* name;
    QSizeF printable;   // PageUnits from the page's origin; empty: the whole page
    QRectF frame;       // where the outline must lie
    bool saysItMoved;
};

class AlignmentFrame : public testing::TestWithParam<FrameCase> {};

TEST_P(AlignmentFrame, LiesInsideThePrintableArea) {
    const FrameCase& c = GetParam();
    // A certificate of 284 x 196 mm: its frame 10 mm in runs from 100 to 2740 across, 100 to 1860 down.
    const PageMarks marks = LayOutAlignmentPage({284, 196, 600, 400}, DefaultLayout, PrinterOf(254), 120,
                                                {QStringLiteral("喷墨"), QDate(2027, 1, 5), NoCalibration, c.printable});
    const QRectF f = c.frame;
    EXPECT_NE(FindLine(marks, f.topLeft(), f.topRight(), 2), nullptr) << "top";
    EXPECT_NE(FindLine(marks, f.topRight(), f.bottomRight(), 2), nullptr) << "right";
    EXPECT_NE(FindLine(marks, f.bottomRight(), f.bottomLeft(), 2), nullptr) << "bottom";
    EXPECT_NE(FindLine(marks, f.bottomLeft(), f.topLeft(), 2), nullptr) << "left";
    EXPECT_EQ(HasLabel(marks, QStringLiteral("外框超出打印机可打印区域的边收在区域以内 1 mm，它的位置可在标尺上读出。")),
              c.saysItMoved);
}

const FrameCase FrameCases[] = {
    {"WholePage", QSizeF(), QRectF(QPointF(100, 100), QPointF(2740, 1860)), false},
    {"WideEnough", QSizeF(2900, 2000), QRectF(QPointF(100, 100), QPointF(2740, 1860)), false},
    // A4 landscape less 12 mm all round: 2730 x 1860 reachable, the frame to 2720 and 1850.
    {"MarginsClipRightAndBottom", QSizeF(2730, 1860), QRectF(QPointF(100, 100), QPointF(2720, 1850)), true},
    {"MarginClipsTheBottomOnly", QSizeF(2900, 1800), QRectF(QPointF(100, 100), QPointF(2740, 1790)), true},
};
INSTANTIATE_TEST_SUITE_P(Printers, AlignmentFrame, testing::ValuesIn(FrameCases),
                         [](const testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

// A ruler's number that would print over a corner's 0 is left out; the other ruler along the
// same length still carries it. 245 mm wide: the top ruler's 240 would meet the right ruler's 0
// (written at 239.5 mm); 166 mm high: the left ruler's 160 would meet the bottom ruler's 0
// (written at 160.5 mm up from the top).
TEST(AlignmentPage, NoRulerNumberPrintsOverACornersNought) {
    struct Case {
        int widthMm, heightMm;
        const char* number;
        QPointF leftOut;  // where the number would be
        QPointF kept;     // where the other ruler along the same length has it
    };
    for (const Case& c : {Case{245, 170, "240", {2400, 55}, {2400, 1645}},
                          Case{250, 166, "160", {55, 1600}, {2445, 1600}}}) {
        SCOPED_TRACE(c.number);
        const PageMarks marks = LayOutAlignmentPage({c.widthMm, c.heightMm, 600, 400}, DefaultLayout, PrinterOf(254),
                                                    120, {QString(), QDate(2027, 1, 5), NoCalibration});
        bool leftOut = true, kept = false;
        int noughts = 0;
        for (const PageLabel& label : marks.Labels) {
            if (label.Text == QLatin1String(c.number) && label.At == c.leftOut) leftOut = false;
            if (label.Text == QLatin1String(c.number) && label.At == c.kept) kept = true;
            noughts += label.Text == QStringLiteral("0") ? 1 : 0;
        }
        EXPECT_TRUE(leftOut);
        EXPECT_TRUE(kept);
        EXPECT_EQ(noughts, 3);
    }
}
