// Whether a certificate fits a paper, and what the refusal says.
#include <gtest/gtest.h>

#include "certificate/PaperFit.h"
#include "printing/CertificateJob.h"

TEST(PaperFit, CertificateOnThePaperAsOriented) {
    const struct {
        QSizeF certificate, paper;
        bool fits, eitherWay;
    } cases[] = {
        {{245, 170}, {297, 210}, true, true},       {{297, 210}, {297, 210}, true, true},  // the A4 certificate on A4
        {{297, 210}, {296.9, 209.9}, true, true},  // A4 as a driver gives it in points
        {{297, 210}, {296.4, 210}, false, false},  // more than half a millimetre short
        {{245, 170}, {210, 297}, false, true},     // portrait paper: only turned
        {{2970, 2100}, {297, 210}, false, false},  // the typing slip
        {{415, 298}, {420, 297}, false, false},    // 大8开 is 1 mm higher than A3
        {{415, 298}, {431.8, 279.4}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CertificateFitsPaper(c.certificate, c.paper), c.fits)
            << c.certificate.width() << " on " << c.paper.width();
        EXPECT_EQ(CertificateFitsPaperEitherWay(c.certificate, c.paper), c.eitherWay)
            << c.certificate.width() << " on " << c.paper.width();
    }
}

TEST(PaperFit, LargestPaperTooSmallNamesTheLargestOnlyWhenNoneFits) {
    const QList<QSizeF> office{{210, 297}, {297, 420}, {148, 210}, {215.9, 279.4}};
    const struct {
        QSizeF certificate;
        QList<QSizeF> papers;
        std::optional<QSizeF> largest;
    } cases[] = {
        {{245, 170}, office, std::nullopt},
        {{415, 298}, office, QSizeF(420, 297)},  // by area, its longer side across
        {{2970, 2100}, office, QSizeF(420, 297)},
        {{2970, 2100}, {}, std::nullopt},                      // papers unknown: no refusal
        {{600, 400}, {{210, 297}, {0, 0}}, QSizeF(297, 210)},  // an empty size is no paper
    };
    for (const auto& c : cases)
        EXPECT_EQ(LargestPaperTooSmall(c.certificate, c.papers), c.largest) << c.certificate.width();
}

TEST(PaperFit, RefusalSaysBothSizes) {
    const struct {
        CertificateJob job;
        const char16_t* message;
    } cases[] = {
        {{JobStart::LargerThanPrinter, QStringLiteral("办公室激光"), {431.8, 279.4}, {}},
         u"证书尺寸超出纸张：证书 2970 × 2100 mm，打印机“办公室激光”最大的纸张只有 431.8 × 279.4 "
         u"mm。没有打印，请检查证书的宽和高。"},
        {{JobStart::LargerThanPaper, QStringLiteral("办公室激光"), {297, 210}, {}},
         u"证书尺寸超出纸张：证书 2970 × 2100 mm，所选纸张 297 × 210 "
         u"mm。没有打印，请检查证书的宽和高，或选择更大的纸张。"},
        {{JobStart::Opened, QStringLiteral("办公室激光"), {}, {}}, u""},
        {{JobStart::NoJob, QString(), {}, {}}, u""},
    };
    for (const auto& c : cases) EXPECT_EQ(PaperRefusalMessage(c.job, 2970, 2100), QString::fromUtf16(c.message));
    EXPECT_EQ(MillimetreText(209.9), QStringLiteral("209.9"));
    EXPECT_EQ(MillimetreText(296.99), QStringLiteral("297"));
}
