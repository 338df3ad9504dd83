// The sheet that comes out is the one the preview showed: the seal as large and where the preview
// has it, nothing past the certificate's edges, and an e-certificate's picture at its own
// resolution. Checked on real PDF output, rasterised and read back with poppler's tools.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "certificate/CertificateModel.h"
#include "printing/BatchRun.h"
#include "tests/printing/PrintingFixtures.h"
#include "ui/CanvasWidget.h"

namespace {
constexpr int RasterDpi = 150;
constexpr double HalfMillimetre = 0.5 / 25.4 * RasterDpi;

// The canvas's place on an A4 landscape page of the 1200 dpi printer, for the default 245 x 170 mm
// certificate: (21, 60), 2350 x 1550 PageUnits.
const QRectF CanvasOnPage(21, 60, 2350, 1550);

// A canvas rectangle of the preview mapped onto the raster of the page, as the canvas goes there.
QRectF PreviewOnPage(const QRectF& canvas) {
    const double across = CanvasOnPage.width() / 600.0;
    const double down = CanvasOnPage.height() / 400.0;
    return PageUnitsToPixels(
        QRectF(CanvasOnPage.left() + canvas.left() * across, CanvasOnPage.top() + canvas.top() * down,
               canvas.width() * across, canvas.height() * down),
        RasterDpi);
}

bool IsInk(QRgb pixel) {
    return qGray(pixel) < 200;
}

class PrintedAsPreviewed : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.isValid());
        pdf_ = scratch_.filePath(QStringLiteral("certificate.pdf"));
        program_.Printer.SetOutputFile(pdf_);
        program_.Printer.SetDialogSkipped(true);
        // A plain white certificate picture: on the preview only the seal is red.
        QImage white(300, 200, QImage::Format_RGB32);
        white.fill(Qt::white);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        white.save(&buffer, "PNG");
        program_.Window().Model().WritePicture(CertificateModel::BackgroundPicture, png);
    }
    QImage Preview() {
        return program_.Window().CertificateCanvas()->Surface().Image().convertToFormat(QImage::Format_RGB32);
    }
    // `pastAnEdge`: the certificate's texts pass an edge, which 打印当前证书 says first; it is
    // printed all the same.
    QImage Print(bool pastAnEdge = false) {
        QFile::remove(pdf_);
        program_.Messages.Shown.clear();
        program_.Messages.Answers = {true};
        program_.Click(u"按钮_打印证书");
        if (pastAnEdge) {
            EXPECT_EQ(program_.Messages.Shown.size(), 1);
            EXPECT_TRUE(program_.Messages.Shown.value(0).startsWith(QStringLiteral("当前证书的文字超出范围：")));
        } else {
            EXPECT_TRUE(program_.Messages.Shown.isEmpty())
                << program_.Messages.Shown.join(QLatin1Char('\n')).toStdString();
        }
        return RasterisePdf(pdf_, RasterDpi);
    }
    void Set(CertificateModel::Field field, const QString& text) { program_.Window().Model().Write(field, text); }

    QTemporaryDir scratch_{ScratchDirectory() + QStringLiteral("/as-previewed-XXXXXX")};
    QString pdf_;
    QtPrintingProgram program_;
};
}  // namespace

TEST_F(PrintedAsPreviewed, TheSealPrintsWhereAndAsLargeAsThePreviewShowsIt) {
    program_.ImportSeal(MakeSealPng(400));
    for (const int diameter : {60, 98, 120, 200}) {
        Set(CertificateModel::SealDiameter, QString::number(diameter));
        const QRectF onPreview = BoundsOf(Preview(), QRectF(0, 0, 600, 400), IsRed);
        ASSERT_FALSE(onPreview.isEmpty()) << diameter;
        EXPECT_NEAR(onPreview.width(), diameter, 2) << diameter;
        const QImage page = Print();
        ASSERT_FALSE(page.isNull()) << diameter;
        const QRectF printed = BoundsOf(page, page.rect(), IsRed);
        const QRectF expected = PreviewOnPage(onPreview);
        EXPECT_NEAR(printed.center().x(), expected.center().x(), HalfMillimetre) << diameter;
        EXPECT_NEAR(printed.center().y(), expected.center().y(), HalfMillimetre) << diameter;
        EXPECT_NEAR(printed.width(), expected.width(), 2 * HalfMillimetre) << diameter;
        EXPECT_NEAR(printed.height(), expected.height(), 2 * HalfMillimetre) << diameter;
    }
}

// Texts that leave the canvas are cut at its edge on paper as on the preview, and a text wholly
// outside is not in the PDF's text layer either.
TEST_F(PrintedAsPreviewed, NothingPrintsPastTheCertificatesEdges) {
    program_.ImportSeal(MakeSealPng(400));
    const QRectF canvas = PreviewOnPage(QRectF(0, 0, 600, 400));

    // The signature moved 250 pixels right: the preview shows its first characters at its right
    // edge, the page the same, cut at the canvas's edge.
    Set(CertificateModel::SignatureAcross, QStringLiteral("250"));
    EXPECT_FALSE(BoundsOf(Preview(), QRectF(570, 0, 30, 400), IsInk).isEmpty());
    QImage page = Print(true);
    ASSERT_FALSE(page.isNull());
    page.save(ScratchDirectory() + QStringLiteral("/printed-past-the-right-edge.png"));
    QRectF ink = BoundsOf(page, page.rect(), IsInk);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LE(ink.right(), canvas.right() + 1);
    EXPECT_FALSE(BoundsOf(page, QRectF(canvas.right() - 10, canvas.top(), 10, canvas.height()), IsInk).isEmpty());

    // A body running below the canvas: nothing below it on the page, and its lines wholly
    // outside are not in the PDF's text layer (pdftotext -bbox, in points, 72 to the inch).
    Set(CertificateModel::SignatureAcross, QStringLiteral("0"));
    Set(CertificateModel::Body5, QString(200, QChar(0x8363)));  // 荣 x 200
    page = Print(true);
    ASSERT_FALSE(page.isNull());
    page.save(ScratchDirectory() + QStringLiteral("/printed-past-the-bottom.png"));
    ink = BoundsOf(page, page.rect(), IsInk);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LE(ink.bottom(), canvas.bottom() + 1);
    // The lowest ink is the preview's lowest, mapped onto the page.
    const QRectF previewInk = PreviewOnPage(BoundsOf(Preview(), QRectF(0, 0, 600, 400), IsInk));
    EXPECT_NEAR(ink.bottom(), previewInk.bottom(), 2 * HalfMillimetre);

    QProcess words;
    words.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf_, QStringLiteral("-")});
    ASSERT_TRUE(words.waitForFinished(30000));
    const QString html = QString::fromUtf8(words.readAllStandardOutput());
    const double pointsPerUnit = 72.0 / 254.0;
    const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\""));
    int count = 0;
    for (auto match = word.globalMatch(html); match.hasNext(); ++count) {
        const auto found = match.next();
        EXPECT_LT(found.captured(1).toDouble(), CanvasOnPage.right() * pointsPerUnit);
        EXPECT_LT(found.captured(2).toDouble(), CanvasOnPage.bottom() * pointsPerUnit);
    }
    EXPECT_GT(count, 0);
}

TEST_F(PrintedAsPreviewed, AnECertificateCarriesThePictureFileAtItsOwnResolution) {
    // A 2400 x 1600 picture of the stock, made here: over 245 mm that is 249 pixels per inch.
    QImage stock(2400, 1600, QImage::Format_RGB32);
    stock.fill(QColor(250, 240, 220));
    for (int x = 0; x < stock.width(); x += 40)
        for (int y = 0; y < stock.height(); ++y) stock.setPixel(x, y, qRgb(180, 30, 30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    stock.save(&buffer, "PNG");
    CertificateDocument document = DefaultCertificateDocument();
    document.BackgroundImage = png;

    BatchOrder order;
    order.Records = {1};
    order.Destination = BatchDestination::CombinedPdf;
    order.PdfFile = pdf_;
    order.JobName = QStringLiteral("电子证书");
    order.PaperPictureInPdf = true;
    BatchRun run(
        order, [&](int) { return PlanOf(document); }, nullptr);
    ASSERT_EQ(run.Open(nullptr), BatchRun::Opening::Opened);
    ASSERT_TRUE(run.PrintNext());
    ASSERT_TRUE(run.Close());

    const PdfContents contents = InspectPdf(pdf_);
    ASSERT_TRUE(contents.Read);
    ASSERT_FALSE(contents.ImagePixelsPerInch.empty());
    EXPECT_GE(*std::max_element(contents.ImagePixelsPerInch.begin(), contents.ImagePixelsPerInch.end()), 200.0);
}
