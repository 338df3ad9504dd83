// Runs of one-unit characters stand centred in the cells they fill, and a glyph wider than its
// room is condensed to it: measured on rendered images.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "certificate/CertificateDocument.h"
#include "certificate/CertificateRenderer.h"
#include "certificate/Layout.h"

namespace {
constexpr int Scale = 4;  // device pixels a canvas pixel

CertificateDocument WithBody(const QString& body, const QString& typeface = QStringLiteral("宋体"), int size = 18) {
    CertificateDocument document = DefaultCertificateDocument();
    for (QString& piece : document.Settings.BodyPieces) piece.clear();
    document.Settings.BodyPieces[0] = body;
    document.Settings.Typeface = typeface;
    document.Settings.TypeSize = size;
    return document;
}

QImage Render(const CertificateDocument& document) {
    QImage image(CertificateCanvasWidth * Scale, CertificateCanvasHeight * Scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(Scale, Scale);
    CertificateRenderer renderer;
    renderer.PaintPage(painter, PlanOf(document));
    return image;
}

// Left and right ink edges (canvas pixels) within [from, to) of the first body line.
struct Ink {
    double Left = 0, Right = 0;
    bool Any = false;
    double Centre() const { return (Left + Right) / 2; }
};
Ink InkBetween(const QImage& image, const CertificateLayout& layout, int typeSize, double from, double to) {
    from = std::max(from, 0.0);
    to = std::min(to, double(CertificateCanvasWidth));
    Ink ink;
    const int top = layout.BodyCells.front().Y * Scale;
    const int bottom = top + 2 * typeSize * Scale;  // the line step
    for (int x = static_cast<int>(from * Scale); x < static_cast<int>(to * Scale); ++x)
        for (int y = top; y < std::min(bottom, image.height()); ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                if (!ink.Any) ink.Left = x / double(Scale);
                ink.Right = (x + 1) / double(Scale);
                ink.Any = true;
                break;
            }
    return ink;
}
}  // namespace

TEST(EvenSpacing, ADigitBetweenTwoCharactersStandsInTheMiddleOfItsCell) {
    // Cells at 54, 77, 100, 123 …: "  ", 第, 1, 名.
    const CertificateDocument document = WithBody(QStringLiteral("第1名"));
    const CertificateLayout layout = LayOutCertificate(document);
    const QImage image = Render(document);
    const Ink digit = InkBetween(image, layout, document.Settings.TypeSize, 100, 123);
    ASSERT_TRUE(digit.Any);
    EXPECT_NEAR(digit.Centre(), 111.5, 1.5);
    // The gaps to the characters on either side are alike.
    const Ink before = InkBetween(image, layout, document.Settings.TypeSize, 77, 100);
    const Ink after = InkBetween(image, layout, document.Settings.TypeSize, 123, 146);
    ASSERT_TRUE(before.Any && after.Any);
    EXPECT_NEAR(digit.Left - before.Right, after.Left - digit.Right, 4);
}

TEST(EvenSpacing, AnOddRunIsCentredInTheWholeCellsItFills) {
    // "  ", 男, 子, then 100 in the two cells from 123, then 米 at 169.
    const CertificateDocument document = WithBody(QStringLiteral("男子100米"));
    const CertificateLayout layout = LayOutCertificate(document);
    const QImage image = Render(document);
    const Ink run = InkBetween(image, layout, document.Settings.TypeSize, 123, 169);
    ASSERT_TRUE(run.Any);
    EXPECT_NEAR(run.Centre(), 146, 1.5);
}

TEST(EvenSpacing, GlyphsWiderThanTheirRoomAreCondensedNeverOverlapping) {
    // Each text is drawn alone (an ideographic space holds the other's cells), so that the ink of
    // the one cannot be taken for the other's.
    const struct {
        const char* name;
        QString typeface;
        int size;
        QString wideAlone, nextAlone;
        double runFrom, runTo;  // the wide text's cells
        QString wide;
    } cases[] = {
        // A Latin typeface's digits are wider than half a cell: 2014 must keep to its two cells.
        {"proportional digits", QStringLiteral("DejaVu Sans"), 18, QStringLiteral("2014　"), QStringLiteral("　　年"),
         77, 123, QStringLiteral("2014")},
        // At size 40 a Chinese character (53 pixels) is wider than its cell (45).
        {"large Chinese characters", QStringLiteral("宋体"), 40, QStringLiteral("国　"), QStringLiteral("　国"), 99,
         144, QStringLiteral("国")},
    };
    for (const auto& c : cases) {
        // The case shows the fault: at its natural width the text would not fit.
        const QFontMetricsF metrics(CertificateRenderer::CanvasFont(c.typeface, c.size));
        EXPECT_GT(metrics.tightBoundingRect(c.wide).width(), c.runTo - c.runFrom) << c.name;
        const CertificateDocument wide = WithBody(c.wideAlone, c.typeface, c.size);
        const CertificateDocument next = WithBody(c.nextAlone, c.typeface, c.size);
        const CertificateLayout layout = LayOutCertificate(wide);
        const Ink run = InkBetween(Render(wide), layout, c.size, 0, 600);
        const Ink after = InkBetween(Render(next), layout, c.size, 0, 600);
        ASSERT_TRUE(run.Any && after.Any) << c.name;
        EXPECT_GE(run.Left, c.runFrom) << c.name;
        EXPECT_LE(run.Right, c.runTo) << c.name;
        EXPECT_GT(after.Left, run.Right) << c.name << ": a white column between them";
    }
}
