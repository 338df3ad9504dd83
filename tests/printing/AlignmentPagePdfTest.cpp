// The alignment page through the Qt printer into a PDF file, rasterised by poppler: its rulers
// (each one's 0 included), outline and crosses must lie within 0.2 mm of where the page's
// definition puts them, with and without a printer's correction.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <iostream>

#include "certificate/CertificateDocument.h"
#include "printing/PrintAlignmentPage.h"
#include "tests/printing/PageMeasure.h"
#include "tests/printing/PrintingFixtures.h"

namespace {
constexpr int RasterDpi = 400;
constexpr double Tolerance = 2.0;  // PageUnits: 0.2 mm

const PrinterCalibration Correction{15, 20, 1010, 990};  // +1.5 mm, +2.0 mm, 101.0 %, 99.0 %

// Where the seal of the default certificate prints on the Qt printer (1200 dpi conversions): the
// canvas goes to (21, 60) 2350 x 1550 uncorrected, and the seal's 120-pixel square at (334, 227)
// with it: (1329.17, 939.63) 470 x 465, centre (1564.17, 1172.13). Corrected, the canvas goes to
// (21.2205 * 1.01 + 15, 60 * 0.99 + 20) = (36.43, 79.4) -> (36, 79), 2373 x 1534, and the seal
// to (36 + 334 * 2373 / 600, 79 + 227 * 1534 / 400) = (1356.97, 949.55) 474.6 x 460.2, centre
// (1594.27, 1179.65).
struct Case {
    const char* name;
    const char16_t* madeFor;  // the printer the PDF file is made for; empty: none
    ExpectedAlignmentPage expected;
};
const Case Cases[] = {
    {"PdfForNoPrinterHasNoCorrection", u"", {245, 170, 0, 0, 1, 1, 1564.17, 1172.13}},
    {"PdfMadeForThePrinterHasItsCorrection", u"办公室激光", {245, 170, 15, 20, 1.01, 0.99, 1594.27, 1179.65}},
};
}  // namespace

class AlignmentPagePdf : public testing::TestWithParam<Case> {};

TEST_P(AlignmentPagePdf, RulersOutlineAndCrossesLandWithinATenthOfAMillimetreOrTwo) {
    const Case& c = GetParam();
    QTemporaryDir scratch(ScratchDirectory() + QStringLiteral("/alignment-XXXXXX"));
    ASSERT_TRUE(scratch.isValid());
    const QString pdf = scratch.filePath(QStringLiteral("alignment.pdf"));

    QtPrinterServices printer;
    printer.SetDialogSkipped(true);
    printer.SetOutputFile(pdf, QString::fromUtf16(c.madeFor));
    QStringList asked;
    const CalibrationLookup calibrations = [&asked](const QString& name) {
        asked << name;
        return Correction;
    };
    const CertificateJob job =
        PrintAlignmentPage(printer, DefaultCertificateDocument(), QDate(2026, 12, 12), calibrations, nullptr);
    ASSERT_EQ(job.Result, JobStart::Opened);
    EXPECT_EQ(job.PrinterName, QString::fromUtf16(c.madeFor));
    // A PDF file for no printer never asks for a correction.
    EXPECT_EQ(asked.size(), c.madeFor[0] == 0 ? 0 : 1);

    const QImage raster = RasterisePdf(pdf, RasterDpi);
    ASSERT_FALSE(raster.isNull());
    EXPECT_NEAR(raster.width(), 297 / 25.4 * RasterDpi, 1.5);
    raster.save(ScratchDirectory() + QStringLiteral("/alignment-%1.png").arg(QString::fromLatin1(c.name)));
    const AlignmentDeviations found = MeasureAlignmentPage(LandscapeRaster(raster, RasterDpi, false), c.expected);
    std::cout << c.name << ": worst deviation in PageUnits: ticks " << found.Ticks << " (" << found.TicksFound
              << " ticks), outline " << found.Outline << ", centre " << found.Centre << ", seal " << found.Seal
              << std::endl;
    EXPECT_TRUE(found.AllFound);
    EXPECT_EQ(found.TicksFound, 2 * 245 + 2 * 170) << "a tick per millimetre and each ruler's 0";
    EXPECT_LE(found.Ticks, Tolerance);
    EXPECT_LE(found.Outline, Tolerance);
    EXPECT_LE(found.Centre, Tolerance);
    EXPECT_LE(found.Seal, Tolerance);
}

INSTANTIATE_TEST_SUITE_P(Outputs, AlignmentPagePdf, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });
