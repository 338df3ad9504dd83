#include <cups/cups.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "certificate/CertificatePicture.h"
#include "certificate/CertificateRenderer.h"
#include "files/SafeFile.h"
#include "printing/OutputNames.h"
#include "printing/QtPrinterServices.h"
#include "tests/printing/PrintingFixtures.h"
#include "tests/support/Workbooks.h"
#include "ui/CanvasWidget.h"
#include "ui/MainWindow.h"
#include "ui/QtPrintJobWindows.h"

namespace {
constexpr int RasterDpi = 300;
// 0.3 mm at the raster's resolution.
constexpr double Tolerance = 0.3 / 25.4 * RasterDpi;

// Where the default certificate goes on an A4 landscape page of a 1200 dpi printer: the canvas
// picture at (21, 60), 2350 x 1550 PageUnits, and with it the seal's 120-pixel square at
// (334, 227): (21 + 334 x 2350 / 600, 60 + 227 x 1550 / 400), 470 x 465.
const QRectF CanvasPictureOnPage(21, 60, 2350, 1550);
const QRectF SealOnPage(21 + 334 * 2350 / 600.0, 60 + 227 * 1550 / 400.0, 470, 465);

// Answers every print dialog that opens while it lives.
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == last_ || !qobject_cast<QPrintDialog*>(modal)) return;
            last_ = modal;
            ++Opened;
            answer_(modal);
        });
        timer_.start(10);
    }
    int Opened = 0;

private:
    std::function<void(QWidget*)> answer_;
    QTimer timer_;
    QPointer<QWidget> last_;
};

// As the user does in the print dialog: the last printer entry, "Print to File (PDF)", and a name.
void ChoosePrintToFile(QPrintDialog* dialog, const QString& path) {
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    ASSERT_NE(printers, nullptr);
    ASSERT_NE(fileName, nullptr);
    printers->setCurrentIndex(printers->count() - 1);
    fileName->setText(path);
}

class QtPrinterPdf : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.isValid());
        pdf_ = scratch_.filePath(QStringLiteral("certificate.pdf"));
    }
    QString pdf_;
    QTemporaryDir scratch_{ScratchDirectory() + QStringLiteral("/pdf-XXXXXX")};
};

// The print canvas position `canvasPixel` as a pixel of the raster.
QPointF CanvasToRaster(QPointF canvasPixel) {
    const QPointF pageUnits(CanvasPictureOnPage.left() + canvasPixel.x() * CanvasPictureOnPage.width() / 600.0,
                            CanvasPictureOnPage.top() + canvasPixel.y() * CanvasPictureOnPage.height() / 400.0);
    return pageUnits * (RasterDpi / 254.0);
}

QPointF RasterToCanvas(QPointF rasterPixel) {
    const QPointF pageUnits = rasterPixel * (254.0 / RasterDpi);
    return QPointF((pageUnits.x() - CanvasPictureOnPage.left()) * 600.0 / CanvasPictureOnPage.width(),
                   (pageUnits.y() - CanvasPictureOnPage.top()) * 400.0 / CanvasPictureOnPage.height());
}

// Every canvas pixel within one pixel of `at` passes `test`.
template <class Test>
bool Around(const QImage& canvas, QPointF at, Test test) {
    const int cx = static_cast<int>(std::floor(at.x()));
    const int cy = static_cast<int>(std::floor(at.y()));
    for (int y = cy - 1; y <= cy + 1; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x)
            if (!canvas.valid(x, y) || !test(canvas.pixel(x, y))) return false;
    return true;
}
}  // namespace

TEST_F(QtPrinterPdf, PrintsSealAndTextsWhereTheGeometrySays) {
    QtPrintingProgram program;
    program.Printer.SetOutputFile(pdf_);
    program.ImportSeal(MakeSealPng(240));
    ASSERT_FALSE(program.Window().Document().SealImage.IsEmpty());

    // The print dialog is accepted as it opens: A4, landscape, the job's name.
    QPageLayout dialogLayout;
    bool pageChoicesOffered = true;
    ModalAnswerer answerer([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) {
            dialogLayout = dialog->printer()->pageLayout();
            pageChoicesOffered = dialog->testOption(QAbstractPrintDialog::PrintPageRange) ||
                                 dialog->testOption(QAbstractPrintDialog::PrintSelection) ||
                                 dialog->testOption(QAbstractPrintDialog::PrintCurrentPage);
            ChoosePrintToFile(dialog, pdf_);
            dialog->accept();
        }
    });
    program.Click(u"按钮_打印证书");
    EXPECT_EQ(answerer.Opened, 1);
    EXPECT_EQ(dialogLayout.pageSize().id(), QPageSize::A4);
    EXPECT_EQ(dialogLayout.orientation(), QPageLayout::Landscape);
    EXPECT_FALSE(pageChoicesOffered) << "one page: no page range, selection or current page";
    EXPECT_TRUE(program.Messages.Shown.isEmpty());
    EXPECT_EQ(program.Printer.Printer().resolution(), 1200);
    EXPECT_EQ(program.Printer.Printer().docName(), QStringLiteral("未命名打印作业"));
    EXPECT_EQ(program.Printer.ProgressWindow(), nullptr);

    const QImage page = RasterisePdf(pdf_, RasterDpi);
    ASSERT_FALSE(page.isNull());
    // A4 landscape, 297 x 210 mm.
    EXPECT_NEAR(page.width(), 297 / 25.4 * RasterDpi, 1.5);
    EXPECT_NEAR(page.height(), 210 / 25.4 * RasterDpi, 1.5);
    // Kept for a look by eye.
    page.save(ScratchDirectory() + QStringLiteral("/printed-certificate.png"));

    // The seal's red fills the square the geometry gives, from the paper's corner.
    const QRectF sealPixels = PageUnitsToPixels(SealOnPage, RasterDpi);
    const QRectF redBounds = BoundsOf(page, page.rect(), IsRed);
    ExpectEdgesNear(redBounds, sealPixels, Tolerance, "seal");

    // The texts' black lies where the print canvas has its texts, scaled onto the page.
    const QImage canvas = program.Window().PrintCanvas()->Surface().Image().convertToFormat(QImage::Format_RGB32);
    const QRectF canvasText = BoundsOf(canvas, canvas.rect(), IsBlack);
    ASSERT_FALSE(canvasText.isEmpty());
    const QRectF expectedText(CanvasToRaster(canvasText.topLeft()), CanvasToRaster(canvasText.bottomRight()));
    const QRectF blackBounds = BoundsOf(page, page.rect(), IsBlack);
    // One canvas pixel is 0.39 mm on this page, so its anti-aliased edge may add that much.
    ExpectEdgesNear(blackBounds, expectedText, Tolerance + CanvasToRaster({1, 0}).x() - CanvasToRaster({0, 0}).x(),
                    "texts");

    // Inside the seal's disc, which is red throughout, nothing white covers the red, and the
    // texts lie over it: a dark pixel there can only be text drawn after the seal.
    const QPointF centre = sealPixels.center();
    const double radius = std::min(sealPixels.width(), sealPixels.height()) / 2 - 2;
    int red = 0, white = 0, textOverSeal = 0;
    for (int y = static_cast<int>(sealPixels.top()); y <= sealPixels.bottom(); ++y)
        for (int x = static_cast<int>(sealPixels.left()); x <= sealPixels.right(); ++x) {
            if (std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y()) > radius) continue;
            const QRgb pixel = page.pixel(x, y);
            if (IsRed(pixel))
                ++red;
            else if (qRed(pixel) > 230 && qGreen(pixel) > 230 && qBlue(pixel) > 230)
                ++white;
            else if (qGray(pixel) < 60)
                ++textOverSeal;
        }
    EXPECT_GT(red, 10000);
    EXPECT_EQ(white, 0);
    EXPECT_GT(textOverSeal, 50);
}

// The page carries its texts as text, in an embedded Chinese font, and no picture coarser than
// 200 pixels per inch: the default certificate alone, and with the sample seal the program
// ships.
TEST_F(QtPrinterPdf, ThePageHoldsTextNotAPicture) {
    for (const bool withSeal : {false, true}) {
        QtPrintingProgram program;
        program.Printer.SetOutputFile(pdf_);
        program.Printer.SetDialogSkipped(true);
        if (withSeal) {
            QFile sample(QStringLiteral(TESSALY_RUN_DIR) + QStringLiteral("/电子印章/示例印章.png"));
            ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
            program.ImportSeal(sample.readAll());
        }
        program.Click(u"按钮_打印证书");
        const PdfContents pdf = InspectPdf(pdf_);
        ASSERT_TRUE(pdf.Read) << "poppler's tools could not read " << pdf_.toStdString();
        EXPECT_TRUE(std::any_of(pdf.EmbeddedFonts.begin(), pdf.EmbeddedFonts.end(), [](const QString& name) {
            return name.contains(QStringLiteral("CJK"));
        })) << pdf.EmbeddedFonts.join(QStringLiteral(", ")).toStdString();
        for (const char16_t* text : {u"张三同学：", u"你在2014届校运会中荣获男子跳绳第一名，特发此证，以资鼓励。",
                                     u"某县某镇初级中学", u"2026年12月12日"})
            EXPECT_TRUE(pdf.HasText(QString::fromUtf16(text))) << pdf.Text.toStdString();
        EXPECT_EQ(pdf.ImagePixelsPerInch.size(), withSeal ? 1u : 0u);
        for (const double ppi : pdf.ImagePixelsPerInch) EXPECT_GE(ppi, 200) << "seal";
    }
}

// Everyday school data with half-width digits and brackets between Chinese characters comes
// out whole: no character is cut across two cells of the body grid.
TEST_F(QtPrinterPdf, MixedWidthBodyComesOutWhole) {
    QtPrintingProgram program;
    program.Printer.SetOutputFile(pdf_);
    program.Printer.SetDialogSkipped(true);
    const char16_t* pieces[] = {u"获得第1名，初二(3)班", u"男子100米", u"4×100米接力", u"王䶮", u"𠮷𪛖"};
    for (int i = 0; i < 5; ++i)
        FindControl<QLineEdit>(program.Window(), QStringLiteral("编辑框_主体%1").arg(i + 1))
            ->setText(QString::fromUtf16(pieces[i]));
    program.Click(u"按钮_打印证书");
    const PdfContents pdf = InspectPdf(pdf_);
    ASSERT_TRUE(pdf.Read);
    for (const char16_t* piece : {u"获得第1名，初二(3)班", u"男子100米", u"4×100米接力", u"王䶮"})
        EXPECT_TRUE(pdf.HasText(QString::fromUtf16(piece))) << pdf.Text.toStdString();
    // 𠮷 and 𪛖 lie outside the basic plane, which the PDF writer's character map leaves out;
    // 𪛖 is in no Noto font, so its glyph comes from the rare-character family, stored in the file.
    EXPECT_TRUE(pdf.EmbeddedFonts.join(QLatin1Char(' ')).contains(QStringLiteral("HanaMinB")))
        << pdf.EmbeddedFonts.join(QStringLiteral(", ")).toStdString();
}

TEST_F(QtPrinterPdf, EveryJobsDialogStartsWithA4Landscape) {
    QtPrintingProgram program;
    program.Printer.SetOutputFile(pdf_);
    std::vector<QPageLayout> seen;
    ModalAnswerer answerer([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) {
            seen.push_back(dialog->printer()->pageLayout());
            ChoosePrintToFile(dialog, pdf_);
            dialog->accept();
        }
    });
    program.Click(u"按钮_打印证书");
    // The user's choice in this job's dialog: A3 portrait.
    program.Printer.Printer().setPageSize(QPageSize(QPageSize::A3));
    program.Printer.Printer().setPageOrientation(QPageLayout::Portrait);
    program.Click(u"按钮_打印证书");
    ASSERT_EQ(seen.size(), 2u);
    for (const QPageLayout& layout : seen) {
        EXPECT_EQ(layout.pageSize().id(), QPageSize::A4);
        EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
    }
    const QImage page = RasterisePdf(pdf_, 50);
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height());
}

TEST_F(QtPrinterPdf, PaperKindsAndCustomSize) {
    struct Case {
        int kind, orientation, customWidth, customHeight;
        QSizeF millimetres;  // the page as it comes out, orientation applied
    };
    const Case cases[] = {
        {1, 1, 0, 0, {420, 297}},        {2, 0, 0, 0, {210, 297}},       {3, 1, 0, 0, {210, 148}},
        {4, 0, 0, 0, {257, 364}},        {5, 1, 0, 0, {257, 182}},       {-1, 0, 2450, 1700, {245, 170}},
        {-1, 1, 1700, 2450, {245, 170}}, {2, 1, 2450, 1700, {297, 210}},
    };
    for (const Case& c : cases) {
        QtPrinterServices printer;
        printer.SetDialogSkipped(true);
        printer.SetOutputFile(pdf_);
        ASSERT_TRUE(printer.StartPrintJob(nullptr, true, c.kind, c.orientation, c.customWidth, c.customHeight));
        EXPECT_EQ(EndJob(printer), QString());
        const QSizeF page = printer.Printer().pageLayout().fullRect(QPageLayout::Millimeter).size();
        EXPECT_NEAR(page.width(), c.millimetres.width(), 0.5) << c.kind << "/" << c.orientation;
        EXPECT_NEAR(page.height(), c.millimetres.height(), 0.5) << c.kind << "/" << c.orientation;
        const QImage raster = RasterisePdf(pdf_, 50);
        ASSERT_FALSE(raster.isNull());
        EXPECT_NEAR(raster.width(), c.millimetres.width() / 25.4 * 50, 1.5) << c.kind;
        EXPECT_NEAR(raster.height(), c.millimetres.height() / 25.4 * 50, 1.5) << c.kind;
    }
}

TEST_F(QtPrinterPdf, ConvertsWithThePrintersResolutionOnlyWhileAJobIsOpen) {
    QtPrinterServices printer;
    printer.SetDialogSkipped(true);
    printer.SetOutputFile(pdf_);
    EXPECT_EQ(printer.ConvertPrintUnits(254, 1), 0);
    ASSERT_TRUE(printer.StartPrintJob(nullptr, true, 2, 1, 0, 0));
    struct Case {
        int value, mode, expected;
    } const cases[] = {{254, 1, 1200}, {254, 2, 1200}, {1200, 3, 254},   {1200, 4, 254}, {334, 1, 1578},
                       {600, 3, 127},  {54, 3, 11},    {-254, 1, -1200}, {254, 0, 0},    {254, 5, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(printer.ConvertPrintUnits(c.value, c.mode), c.expected) << c.value << "/" << c.mode;
    EXPECT_EQ(EndJob(printer), QString());
    EXPECT_EQ(printer.ConvertPrintUnits(254, 1), 0);
}

TEST_F(QtPrinterPdf, TheSealLeavesOutOnlyPureWhite) {
    QtPrinterServices printer;
    printer.SetDialogSkipped(true);
    printer.SetOutputFile(pdf_);
    ASSERT_TRUE(printer.StartPrintJob(nullptr, true, 2, 1, 0, 0));
    // A blue ground under a seal of three stripes: white, off-white and black.
    QImage stripes(3, 1, QImage::Format_RGB32);
    stripes.setPixel(0, 0, qRgb(255, 255, 255));
    stripes.setPixel(1, 0, qRgb(250, 250, 250));
    stripes.setPixel(2, 0, qRgb(0, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    stripes.save(&buffer, "PNG");
    QPainter* page = printer.PagePainter();
    ASSERT_NE(page, nullptr);
    page->fillRect(QRectF(0, 0, 1500, 500), QColor(0, 0, 255));
    page->drawImage(QRectF(0, 0, 1500, 500), CertificatePicture(png).WhiteLeftOut(SealPictureSize, QSize(3, 1)));
    EXPECT_EQ(EndJob(printer), QString());

    const QImage sheet = RasterisePdf(pdf_, RasterDpi);
    ASSERT_FALSE(sheet.isNull());
    const auto toPixels = [](int pageUnits) { return static_cast<int>(pageUnits / 254.0 * RasterDpi); };
    const int y = toPixels(250);
    const auto at = [&](int pageUnitsX) { return sheet.pixel(toPixels(pageUnitsX), y); };
    EXPECT_GT(qBlue(at(250)), 245) << "white left out";
    EXPECT_LT(qRed(at(250)), 40);
    EXPECT_GT(qRed(at(750)), 240) << "off-white kept";
    EXPECT_GT(qBlue(at(750)), 240);
    EXPECT_LT(qGray(at(1250)), 30) << "black kept";
}

TEST_F(QtPrinterPdf, CancelledDialogOpensNoJob) {
    QtPrintingProgram program;
    program.Printer.SetOutputFile(pdf_);
    program.ImportSeal(MakeSealPng(120));
    ModalAnswerer answerer([](QWidget* modal) {
        if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) dialog->reject();
    });
    program.Click(u"按钮_打印证书");
    EXPECT_EQ(answerer.Opened, 1);
    EXPECT_FALSE(QFile::exists(pdf_));
    EXPECT_EQ(program.Printer.ProgressWindow(), nullptr);
    EXPECT_EQ(program.Printer.ConvertPrintUnits(254, 1), 0);
    EXPECT_TRUE(program.Messages.Shown.isEmpty());
}

TEST_F(QtPrinterPdf, JobWhosePainterCannotBeginDrawsNothing) {
    QtPrintJobWindows windows;
    QtPrinterServices printer(&windows);
    printer.SetDialogSkipped(true);
    const QString nowhere = scratch_.filePath(QStringLiteral("missing-folder/certificate.pdf"));
    printer.SetOutputFile(nowhere);
    EXPECT_FALSE(printer.StartPrintJob(nullptr, true, 2, 1, 0, 0));
    EXPECT_EQ(printer.ProgressWindow(), nullptr);
    EXPECT_EQ(printer.ConvertPrintUnits(254, 1), 0);
    EXPECT_EQ(printer.PagePainter(), nullptr);
    EXPECT_EQ(EndJob(printer), QString());
    EXPECT_FALSE(QFile::exists(nowhere));
}

// A file that opens but cannot be written, as on a full disk: the job fails at its end, is said
// with the file's name, and no file cut short is left behind.
TEST_F(QtPrinterPdf, AFileThatCannotBeWrittenIsSaidAtTheEndOfTheJob) {
    const QString full = scratch_.filePath(QStringLiteral("on-a-full-disk.pdf"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), full));
    QtPrintingProgram program;
    program.Printer.SetOutputFile(full);
    program.Printer.SetDialogSkipped(true);
    program.ImportSeal(MakeSealPng(120));
    program.Click(u"按钮_打印证书");
    // A link is never written through: refused naming it, and left as it is.
    EXPECT_EQ(program.Messages.Shown, QStringList{QStringLiteral("打印失败：") + LinkRefusalMessage(full)});
    EXPECT_TRUE(QFileInfo(full).isSymLink());
    EXPECT_EQ(program.Printer.ProgressWindow(), nullptr);
}

TEST_F(QtPrinterPdf, ProgressWindowsButtonAbortsTheJob) {
    QtPrintJobWindows windows;
    QtPrinterServices printer(&windows);
    printer.SetDialogSkipped(true);
    printer.SetOutputFile(pdf_);
    ASSERT_TRUE(printer.StartPrintJob(nullptr, true, 2, 1, 0, 0));
    auto* progress = qobject_cast<QProgressDialog*>(printer.ProgressWindow());
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    auto* abort = progress->findChild<QPushButton*>();
    ASSERT_NE(abort, nullptr);
    QTest::mouseClick(abort, Qt::LeftButton);

    // The click is heard at the next page operation; from then on nothing is drawn or printed.
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::black);
    if (QPainter* page = printer.PagePainter()) page->drawImage(QRectF(0, 0, 100, 100), picture);
    EXPECT_EQ(printer.ConvertPrintUnits(254, 1), 0);
    EXPECT_EQ(EndJob(printer), QString());
    EXPECT_FALSE(QFile::exists(pdf_));

    // The next job prints again.
    ASSERT_TRUE(printer.StartPrintJob(nullptr, true, 2, 1, 0, 0));
    if (QPainter* page = printer.PagePainter()) page->drawImage(QRectF(0, 0, 100, 100), picture);
    EXPECT_EQ(EndJob(printer), QString());
    EXPECT_TRUE(QFile::exists(pdf_));
    EXPECT_EQ(printer.ProgressWindow(), nullptr);
}

TEST_F(QtPrinterPdf, WithoutCupsThereIsNoPrinterAndNoDialog) {
    // A scheduler that cannot be reached, as when cupsd is not running.
    const QString socket = scratch_.filePath(QStringLiteral("no-cupsd.sock"));
    cupsSetServer(QFile::encodeName(socket).constData());
    {
        QtPrinterServices printer;  // made while CUPS is away: Qt falls back to PDF output
        ModalAnswerer answerer([](QWidget* modal) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        });
        EXPECT_FALSE(printer.StartPrintJob(nullptr, true, 2, 1, 0, 0));
        printer.SetDialogSkipped(true);
        EXPECT_FALSE(printer.StartPrintJob(nullptr, true, 2, 1, 0, 0));
        QTest::qWait(50);
        EXPECT_EQ(answerer.Opened, 0);
        EXPECT_EQ(printer.ProgressWindow(), nullptr);
        EXPECT_EQ(printer.ConvertPrintUnits(254, 1), 0);
    }
    cupsSetServer(nullptr);
}

namespace {
// Three records imported with the names bound.
void ImportThreeNames(QtPrintingProgram& program, const QString& folder) {
    const QString path = folder + QStringLiteral("/名单.xlsx");
    ASSERT_TRUE(
        WriteTestXlsx(path, SheetOf({QStringLiteral("姓名")},
                                    {{QStringLiteral("王一")}, {QStringLiteral("李二")}, {QStringLiteral("赵三")}})));
    ImportThroughWindow(program.Window(), program.Dialogs, path);
    ChooseColumn(program.Window(), SalutationNameField, 1);
}
}  // namespace

// 自动批量打印 with a dialog per record: the user picks a file in the first; every later dialog
// opens on printing to a file, with the next free name of the series, so no certificate is
// written over.
TEST_F(QtPrinterPdf, AutoBatchDialogsGoOnWithTheFileAndNumberIt) {
    QtPrintingProgram program;
    ImportThreeNames(program, scratch_.path());
    const QString first = scratch_.filePath(QStringLiteral("证书.pdf"));
    struct Seen {
        bool ToFile;
        QString FileName;
    };
    std::vector<Seen> seen;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        seen.push_back({printers->currentIndex() == printers->count() - 1 && fileName->isEnabled(), fileName->text()});
        if (seen.size() == 1) ChoosePrintToFile(dialog, first);
        dialog->accept();
    });
    program.Click(u"按钮_自动批量打印");
    ASSERT_EQ(answerer.Opened, 3);
    EXPECT_TRUE(seen[1].ToFile);
    EXPECT_EQ(seen[1].FileName, scratch_.filePath(QStringLiteral("证书-2.pdf")));
    EXPECT_TRUE(seen[2].ToFile);
    EXPECT_EQ(seen[2].FileName, scratch_.filePath(QStringLiteral("证书-3.pdf")));
    const QStringList files{first, scratch_.filePath(QStringLiteral("证书-2.pdf")),
                            scratch_.filePath(QStringLiteral("证书-3.pdf"))};
    const QStringList names{QStringLiteral("王一同学："), QStringLiteral("李二同学："), QStringLiteral("赵三同学：")};
    for (int i = 0; i < 3; ++i) {
        const PdfContents pdf = InspectPdf(files[i]);
        ASSERT_TRUE(pdf.Read) << files[i].toStdString();
        EXPECT_TRUE(pdf.HasText(names[i])) << files[i].toStdString() << " " << pdf.Text.toStdString();
    }
}

// Without dialogs, the same series of names.
TEST_F(QtPrinterPdf, AutoBatchToAFileNumbersEveryLaterCertificate) {
    QtPrintingProgram program;
    ImportThreeNames(program, scratch_.path());
    program.Printer.SetDialogSkipped(true);
    program.Printer.SetOutputFile(pdf_);
    program.Click(u"按钮_自动批量打印");
    const QStringList files{pdf_, scratch_.filePath(QStringLiteral("certificate-2.pdf")),
                            scratch_.filePath(QStringLiteral("certificate-3.pdf"))};
    const QStringList names{QStringLiteral("王一同学："), QStringLiteral("李二同学："), QStringLiteral("赵三同学：")};
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(InspectPdf(files[i]).HasText(names[i])) << files[i].toStdString();
    EXPECT_EQ(QDir(scratch_.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 3);
    // A job after the batch is no longer one of its series: it writes the file it was given.
    program.Click(u"按钮_打印证书");
    EXPECT_EQ(QDir(scratch_.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 3);
}

namespace {
// A print dialog that the user answers by printing to `Choose` (empty: as the dialog opened).
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FileChoosingWindows final : public PrintJobWindows {
public:
    QStringList Offered;  // the file each dialog opened with
    QString Choose;
    bool AskPrintDialog(QPrinter& printer, const QString& file, QWidget*) override {
        Offered << file;
        if (!Choose.isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(Choose);
        }
        return true;
    }
    void ShowProgress(const QString&, QWidget*, std::function<void()>) override {}
    void HideProgress() override {}
    void CloseProgress() override {}
    QObject* ProgressWindow() const override { return nullptr; }
};
}  // namespace

TEST_F(QtPrinterPdf, TheDialogNeverOffersTheFileTheLastJobWrote) {
    if (QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "no print queue";
    FileChoosingWindows windows;
    QtPrinterServices printer(&windows);
    windows.Choose = pdf_;
    ASSERT_TRUE(printer.StartPrintJob(nullptr, true, 2, 1, 0, 0));
    EXPECT_EQ(EndJob(printer), QString());
    ASSERT_TRUE(QFile::exists(pdf_));
    const QByteArray first = ReadAll(pdf_);
    // Enter in the next dialog writes a file of its own, not over the last certificate.
    windows.Choose.clear();
    ASSERT_TRUE(printer.StartPrintJob(nullptr, true, 2, 1, 0, 0));
    EXPECT_EQ(EndJob(printer), QString());
    ASSERT_EQ(windows.Offered.size(), 2);
    EXPECT_EQ(windows.Offered[1], NumberedFileName(pdf_, 2));
    EXPECT_TRUE(QFile::exists(NumberedFileName(pdf_, 2)));
    EXPECT_EQ(ReadAll(pdf_), first);
}
