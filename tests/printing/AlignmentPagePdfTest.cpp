// The alignment page through the Qt printer into a PDF file, rasterised by poppler: its rulers,
// outline and crosses must lie within 0.2 mm of where the page's definition puts them, with and
// without a printer's correction.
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

// Where the seal of the default certificate prints on the Qt printer (1200 dpi conversions):
//   left = round(334 * 1200 / 254) = 1578 of round(600 * 1200 / 254) = 2835 canvas pixels:
//          1578 * 245 * 10 / 2835 + 9.8 = 1373.5037
//   top  = 1072 of 1890:  1072 * 170 * 10 / 1890 + 1700 / 18 - 4000 / 170 = 1035.1478
// uncorrected (1373, 1035) 400 x 400, centre (1573, 1235); corrected
//   1373.5037 * 1.01 + 15 = 1402.24 -> 1402,  1035.1478 * 0.99 + 20 = 1044.80 -> 1044,
//   400 * 1.01 = 404 by 400 * 0.99 = 396, centre (1402 + 202, 1044 + 198) = (1604, 1242).
struct Case {
    const char* name;
    const char16_t* madeFor;  // the printer the PDF file is made for; empty: none
    ExpectedAlignmentPage expected;
};
const Case Cases[] = {
    {"PdfForNoPrinterHasNoCorrection", u"", {245, 170, 0, 0, 1, 1, 1573, 1235}},
    {"PdfMadeForThePrinterHasItsCorrection", u"办公室激光", {245, 170, 15, 20, 1.01, 0.99, 1604, 1242}},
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
    EXPECT_EQ(found.TicksFound, 2 * 244 + 2 * 169);
    EXPECT_LE(found.Ticks, Tolerance);
    EXPECT_LE(found.Outline, Tolerance);
    EXPECT_LE(found.Centre, Tolerance);
    EXPECT_LE(found.Seal, Tolerance);
}

INSTANTIATE_TEST_SUITE_P(Outputs, AlignmentPagePdf, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });
