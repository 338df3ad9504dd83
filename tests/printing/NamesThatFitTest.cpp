// Names and bodies too long for the certificate: the batch window's check names them, 文字超出时
// 自动缩小 sets them smaller in the PDF it writes (read back rasterised by poppler), and 打印当前
// 证书 warns and prints the certificate as the preview shows it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "certificate/Layout.h"
#include "printing/BatchRun.h"
#include "printing/CertificatePage.h"
#include "tests/printing/PrintingFixtures.h"
#include "tests/support/Workbooks.h"
#include "ui/BatchPrintWindow.h"
#include "ui/MainWindow.h"

namespace {
QString T(const char16_t* text) {
    return QString::fromUtf16(text);
}

const QString LongName = T(u"阿卜杜拉买买提艾力江吐尔逊古丽努尔热依汗");  // 20 characters
const QString LongEvent =
    T(u"男子100米、200米、400米、4×100米接力，跳高、跳远、三级跳远、铅球、铁饼、标枪和十项全能等多个项目的团体总分"
      u"（并打破三项校运会纪录，获评本届最佳运动员，成绩记入学生综合素质档案）");
constexpr int Dpi = 150;

// The text of one page of a PDF, blanks left out.
QString PageText(const QString& pdf, int page) {
    QProcess text;
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"), QString::number(page),
                QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
}

bool Inked(QRgb pixel) {
    return qGray(pixel) < 160;
}

class NamesThatFit : public testing::Test {
protected:
    QTemporaryDir dir{ScratchDirectory() + QStringLiteral("/fit-XXXXXX")};
    TestProgram program;

    // Record 1 fits; record 2 has a 20-character name, record 3 an event that pushes the
    // signature and the date off the sheet.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const std::vector<QStringList> rows{{T(u"李二"), T(u"跳绳")}, {LongName, T(u"跳绳")}, {T(u"王五"), LongEvent}};
        const QString path = dir.filePath(QStringLiteral("名单.xlsx"));
        ASSERT_TRUE(WriteTestXlsx(path, SheetOf({T(u"姓名"), T(u"项目")}, rows)));
        ImportThroughWindow(program.Window(), program.Dialogs, path);
        ChooseColumn(program.Window(), SalutationNameField, 1);
        ChooseColumn(program.Window(), Body3Field, 2);
        program.Messages.Shown.clear();
    }

    // Exports the three records to one PDF through the batch window; the check's message.
    QString Export(const QString& pdf, bool shrink) {
        BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
        window.show();
        auto* box = FindControl<QCheckBox>(window, T(u"选择框_文字超出时自动缩小"));
        EXPECT_NE(box, nullptr);
        if (!box) return {};
        EXPECT_TRUE(box->isChecked()) << "on by default";
        if (box->isChecked() != shrink) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        EXPECT_EQ(box->isChecked(), shrink);
        auto* toPdf = FindControl<QRadioButton>(window, T(u"单选框_合并PDF"));
        QTest::mouseClick(toPdf, Qt::LeftButton, {}, QPoint(6, toPdf->height() / 2));
        FindControl<QLineEdit>(window, T(u"编辑框_PDF文件"))->setText(pdf);
        program.Messages.Shown.clear();
        program.Messages.Answers = {true};
        QTest::mouseClick(FindControl<QPushButton>(window, T(u"按钮_开始打印")), Qt::LeftButton);
        return program.Messages.Shown.value(0);
    }

    // A rectangle of the canvas as pixels of a rasterised batch page (for the stock: no picture).
    QRectF OnPage(const QRectF& canvasRect) {
        const CertificateDocument& document = program.Document();
        const PagePlacement placement = PlaceCertificateOnPage(
            document, LayOutCertificate(document).Result, ConverterForResolution(BatchPdfDotsPerInch), NoCalibration);
        return CanvasToPagePixels(canvasRect, placement.Canvas, QSize(CertificateCanvasWidth, CertificateCanvasHeight),
                                  Dpi);
    }
};
}  // namespace

TEST_F(NamesThatFit, TheCheckNamesThemAndTheBatchSetsThemSmallerWithinTheEdges) {
    const CertificateSettings& settings = program.Document().Settings;
    ASSERT_EQ(settings.TypeSize, 18);
    const QString shrunkPdf = dir.filePath(QStringLiteral("缩小.pdf"));
    const QString keptPdf = dir.filePath(QStringLiteral("不缩小.pdf"));
    const QString shrunkCheck = Export(shrunkPdf, true);
    const QString keptCheck = Export(keptPdf, false);

    // Both checks name records 2 and 3 and not record 1; the one that shrinks says to what size.
    const QRegularExpression shrunkLines(
        T(u"打印前检查：2 张证书可能有问题。\n"
          u"第 2 条“阿卜杜拉买买提艾力江吐尔逊古丽努尔热依汗”：抬头超出证书右边，将缩小为 (1[1-7]) 号字\n"
          u"第 3 条“王五”：落款署名超出证书下边，落款日期超出证书下边，将缩小为 (1[1-7]) 号字\n\n"
          u"仍要打印吗？"));
    const QRegularExpressionMatch shrunk = shrunkLines.match(shrunkCheck);
    EXPECT_TRUE(shrunk.hasMatch()) << shrunkCheck.toStdString();
    EXPECT_EQ(keptCheck, T(u"打印前检查：2 张证书可能有问题。\n"
                           u"第 2 条“阿卜杜拉买买提艾力江吐尔逊古丽努尔热依汗”：抬头超出证书右边\n"
                           u"第 3 条“王五”：落款署名超出证书下边，落款日期超出证书下边\n\n"
                           u"仍要打印吗？（按“确定”打印，按“取消”回去修改。）"));

    const QRectF canvas = OnPage(QRectF(0, 0, CertificateCanvasWidth, CertificateCanvasHeight));
    const double textLeft = settings.LeftOffset + CertificateCanvasWidth / 11;
    const double textTop = settings.TopOffset + CertificateCanvasHeight / 3;
    // The salutation's band: from its top to above the first body line at any size tried.
    const QRectF salutationBand = OnPage(QRectF(0, textTop, CertificateCanvasWidth, 28));
    const double bodyRight = OnPage(QRectF(textLeft + settings.ContentWidth, 0, 1, 1)).left();

    // Record 1 fits: the same page either way.
    const QImage fitsShrunk = RasterisePdf(shrunkPdf, Dpi, 1);
    ASSERT_FALSE(fitsShrunk.isNull());
    EXPECT_EQ(fitsShrunk, RasterisePdf(keptPdf, Dpi, 1));

    // Record 2: the whole name within the body's width when shrunk; past it, to the certificate's
    // edge, when not.
    const QImage nameShrunk = RasterisePdf(shrunkPdf, Dpi, 2);
    nameShrunk.copy(canvas.toAlignedRect()).save(ScratchDirectory() + QStringLiteral("/fit-name-shrunk.png"));
    const QRectF shrunkName = BoundsOf(nameShrunk, salutationBand, Inked);
    ASSERT_FALSE(shrunkName.isEmpty());
    EXPECT_LE(shrunkName.right(), bodyRight + 1);
    EXPECT_GE(shrunkName.left(), OnPage(QRectF(textLeft, 0, 1, 1)).left() - 1);
    EXPECT_TRUE(PageText(shrunkPdf, 2).contains(LongName + T(u"同学："))) << PageText(shrunkPdf, 2).toStdString();
    const QRectF keptName = BoundsOf(RasterisePdf(keptPdf, Dpi, 2), salutationBand, Inked);
    EXPECT_GT(keptName.right(), bodyRight + 10);

    // Record 3: every text, the date last, above the certificate's bottom edge when shrunk; the
    // date off the sheet when not.
    const QImage bodyShrunk = RasterisePdf(shrunkPdf, Dpi, 3);
    bodyShrunk.copy(canvas.toAlignedRect()).save(ScratchDirectory() + QStringLiteral("/fit-body-shrunk.png"));
    const QRectF shrunkInk = BoundsOf(bodyShrunk, canvas, Inked);
    ASSERT_FALSE(shrunkInk.isEmpty());
    EXPECT_LT(shrunkInk.bottom(), canvas.bottom() - 2);
    EXPECT_LT(shrunkInk.right(), canvas.right() - 2);
    const QString date = settings.DateText;
    EXPECT_TRUE(PageText(shrunkPdf, 3).contains(settings.SignatureText + date)) << PageText(shrunkPdf, 3).toStdString();
    EXPECT_FALSE(PageText(keptPdf, 3).contains(date)) << PageText(keptPdf, 3).toStdString();
}

TEST_F(NamesThatFit, PrintingTheCurrentCertificateWarnsAndPrintsItAsPreviewed) {
    // A certificate that fits prints without a word.
    program.Click(u"按钮_打印证书");
    EXPECT_TRUE(program.Messages.Shown.isEmpty()) << program.Messages.Shown.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(program.Printer.PageTexts().size(), 1u);

    program.Box(u"编辑框_抬头1")->setText(LongName);
    const QString warning =
        T(u"当前证书的文字超出范围：抬头超出证书右边。\n打印当前证书时文字不会自动缩小；可以减小字号或改短文字。\n仍要"
          u"打印吗？");
    for (const bool goOn : {false, true}) {
        program.Messages.Shown.clear();
        program.Messages.Answers = {goOn};
        program.Printer.Calls.clear();
        program.Click(u"按钮_打印证书");
        EXPECT_EQ(program.Messages.Shown, QStringList{warning});
        EXPECT_EQ(program.Printer.PageTexts().size(), goOn ? 1u : 0u);
    }
    // Printed as previewed: the type size chosen, the name whole.
    EXPECT_EQ(program.Document().Settings.TypeSize, 18);
    ASSERT_FALSE(program.Printer.PageTexts().empty());
    EXPECT_EQ(program.Printer.PageTexts().front().value(0), LongName + T(u"同学："));
}
