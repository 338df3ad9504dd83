// Printing through a real CUPS print queue (a CUPS-PDF queue). scripts/test.sh prepares one and
// names it in TESSALY_CUPS_QUEUE; run on their own, these tests start cupsd and add the queue
// themselves through the same script, and stop the cupsd they started.

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include "certificate/CertificateDocument.h"
#include "printing/PrintAlignmentPage.h"
#include "printing/PrinterCalibrationStore.h"
#include "tests/printing/PageMeasure.h"
#include "tests/printing/PrintingFixtures.h"
#include "tests/support/Workbooks.h"
#include "ui/BatchPrintWindow.h"
#include "ui/CanvasWidget.h"
#include "ui/MainWindow.h"

namespace {
struct QueuedJob {
    int Id = 0;
    QString Title;
    QString User;
    ipp_jstate_t State = IPP_JSTATE_PENDING;
};

std::vector<QueuedJob> JobsOf(const QString& queue) {
    cups_job_t* jobs = nullptr;
    const QByteArray name = queue.toUtf8();
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.constData(), 0, CUPS_WHICHJOBS_ALL);
    std::vector<QueuedJob> result;
    for (int i = 0; i < count; ++i)
        result.push_back(
            {jobs[i].id, QString::fromUtf8(jobs[i].title), QString::fromUtf8(jobs[i].user), jobs[i].state});
    cupsFreeJobs(count, jobs);
    return result;
}

// This process's jobs newer than `id`, the queue's history included. Other test runs may print
// to the same queue at the same time; the user name this process gives CUPS tells its jobs apart.
std::vector<QueuedJob> OurJobsAfter(const QString& queue, int id) {
    const QString us = QString::fromUtf8(cupsUser());
    std::vector<QueuedJob> newer;
    for (const QueuedJob& job : JobsOf(queue))
        if (job.Id > id && job.User == us) newer.push_back(job);
    return newer;
}

int LastJobIdOf(const QString& queue) {
    int last = 0;
    for (const QueuedJob& job : JobsOf(queue)) last = std::max(last, job.Id);
    return last;
}

std::optional<QueuedJob> JobById(const QString& queue, int id) {
    for (const QueuedJob& job : JobsOf(queue))
        if (job.Id == id) return job;
    return std::nullopt;
}

// The folders CUPS-PDF writes into: its configured "Out" folder for the job's user, and the
// folder for jobs of unknown users.
QStringList CupsPdfOutputFolders() {
    QString home = QDir::homePath();
    if (const passwd* user = getpwuid(getuid())) home = QString::fromLocal8Bit(user->pw_dir);
    QString out = QStringLiteral("/var/spool/cups-pdf/${USER}");
    QFile config(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (config.open(QIODevice::ReadOnly)) {
        const QRegularExpression outLine(QStringLiteral("^\\s*Out\\s+(\\S+)"));
        for (const QString& line : QString::fromUtf8(config.readAll()).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = outLine.match(line);
            if (match.hasMatch()) out = match.captured(1);
        }
    }
    const QString userName = QString::fromLocal8Bit(cupsUser());
    out.replace(QStringLiteral("${HOME}"), home).replace(QStringLiteral("${USER}"), userName);
    return {out, QStringLiteral("/var/spool/cups-pdf/ANONYMOUS")};
}

// When this test program started: CUPS-PDF's folders outlive a scheduler whose job numbers
// start again, so a file from before is another run's job of the same number.
const QDateTime TestProgramStarted = QDateTime::currentDateTime().addSecs(-2);

// CUPS-PDF names a job's file "job_<id>-<title>.pdf" when asked to label it (Label=1).
QString PdfOfJob(const QStringList& folders, int jobId) {
    const QString pattern = QStringLiteral("job_%1-*.pdf").arg(jobId);
    for (const QString& folder : folders)
        for (const QFileInfo& info : QDir(folder).entryInfoList({pattern}, QDir::Files))
            if (info.lastModified() >= TestProgramStarted) return info.absoluteFilePath();
    return {};
}

QString RunScript(const QStringList& arguments, bool* ok) {
    QProcess script;
    script.start(QStringLiteral("bash"),
                 QStringList{QStringLiteral(TESSALY_SOURCE_DIR "/scripts/cups-for-tests.sh")} + arguments);
    *ok = script.waitForFinished(60000) && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    const QString error = QString::fromLocal8Bit(script.readAllStandardError()).trimmed();
    const QString output = QString::fromLocal8Bit(script.readAllStandardOutput()).trimmed();
    return *ok ? output.section(QLatin1Char('\n'), -1) : error;
}

class CupsQueue : public testing::Test {
protected:
    static void SetUpTestSuite() {
        queue_ = qEnvironmentVariable("TESSALY_CUPS_QUEUE");
        problem_.clear();
        if (!queue_.isEmpty()) return;
        stateFile_ = ScratchDirectory() + QStringLiteral("/cups-for-tests.state");
        bool ok = false;
        const QString answer = RunScript({QStringLiteral("start"), stateFile_}, &ok);
        if (ok && !answer.isEmpty()) {
            queue_ = answer;
        } else {
            problem_ = QStringLiteral(
                           "No print queue to print to: TESSALY_CUPS_QUEUE is unset and "
                           "scripts/cups-for-tests.sh could not start cupsd with a CUPS-PDF queue (%1). "
                           "Run the tests through scripts/test.sh, as root or with sudo.")
                           .arg(answer);
        }
    }
    static void TearDownTestSuite() {
        if (stateFile_.isEmpty()) return;
        bool ok = false;
        RunScript({QStringLiteral("stop"), stateFile_}, &ok);
        stateFile_.clear();
    }
    void SetUp() override {
        ASSERT_TRUE(problem_.isEmpty()) << problem_.toStdString();
        // Jobs go to CUPS under a name of this process's own.
        ourUser_ = QStringLiteral("tessaly-test-%1").arg(QCoreApplication::applicationPid()).toUtf8();
        cupsSetUser(ourUser_.constData());
    }
    void TearDown() override { cupsSetUser(nullptr); }
    // Options passed with the job as the print dialog passes the queue's options: CUPS-PDF
    // prefixes the file with the job's id.
    static void LabelOutputWithJobId(QtPrinterServices& printer) {
        printer.Printer().printEngine()->setProperty(QPrintEngine::PrintEnginePropertyKey(0xfe00),
                                                     QStringList{QStringLiteral("Label"), QStringLiteral("1")});
    }

    QByteArray ourUser_;

    static inline QString queue_;
    static inline QString problem_;
    static inline QString stateFile_;
};
}  // namespace

TEST_F(CupsQueue, CertificateArrivesAsOneJobNamedAndComesOutAsAPdfPage) {
    const QStringList folders = CupsPdfOutputFolders();
    const int lastBefore = LastJobIdOf(queue_);

    QtPrintingProgram program;
    program.Printer.SetPrinterName(queue_);
    program.Printer.SetDialogSkipped(true);
    LabelOutputWithJobId(program.Printer);
    program.ImportSeal(MakeSealPng(400));
    FindControl<QLineEdit>(program.Window(), QStringLiteral("编辑框_日期"))->setText(QStringLiteral("2014年12月4日"));
    program.Click(u"按钮_打印证书");
    EXPECT_TRUE(program.Messages.Shown.isEmpty());

    const int jobId = program.Printer.LastJobId();
    ASSERT_GT(jobId, 0) << "CUPS did not accept the job: " << cupsLastErrorString();
    std::optional<QueuedJob> job;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        job = JobById(queue_, jobId);
        if (job && job->State >= IPP_JSTATE_STOPPED) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(job->Title, QStringLiteral("未命名打印作业"));
    EXPECT_EQ(job->State, IPP_JSTATE_COMPLETED);
    EXPECT_EQ(OurJobsAfter(queue_, lastBefore).size(), 1u) << "one certificate, one job";

    // CUPS-PDF's page: wait until the job's file is there and no longer growing.
    QString output;
    qint64 lastSize = -1;
    while (std::chrono::steady_clock::now() < deadline) {
        output = PdfOfJob(folders, jobId);
        if (!output.isEmpty()) {
            const qint64 size = QFileInfo(output).size();
            if (size > 0 && size == lastSize) break;
            lastSize = size;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ASSERT_FALSE(output.isEmpty()) << "no PDF of job " << jobId << " came out in "
                                   << folders.join(QStringLiteral(", ")).toStdString();

    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {output});
    ASSERT_TRUE(pdfinfo.waitForFinished(30000));
    const QString info = QString::fromUtf8(pdfinfo.readAllStandardOutput());
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();

    // Text, not a picture of text: the glyphs come out in an embedded Chinese font, and the only
    // image is the seal, at no less than 200 pixels per inch. (CUPS-PDF works from PostScript,
    // on the way to which a font's character map is dropped, so the words themselves are read
    // back from a PDF file of the Qt printer in QtPrinterPdf.ThePageHoldsTextNotAPicture.)
    const PdfContents pdf = InspectPdf(output);
    ASSERT_TRUE(pdf.Read);
    EXPECT_TRUE(std::any_of(pdf.EmbeddedFonts.begin(), pdf.EmbeddedFonts.end(), [](const QString& name) {
        return name.contains(QStringLiteral("CJK"));
    })) << pdf.EmbeddedFonts.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(pdf.ImagePixelsPerInch.size(), 1u);
    for (const double ppi : pdf.ImagePixelsPerInch) EXPECT_GE(ppi, 200);

    constexpr int Dpi = 300;
    const QImage page = RasterisePdf(output, Dpi);
    ASSERT_FALSE(page.isNull());
    page.save(ScratchDirectory() + QStringLiteral("/printed-through-cups.png"));
    // The sheet comes out A4, either as the landscape page itself or upright with the page turned
    // a quarter counter-clockwise onto it (IPP's landscape), as the queue's PostScript step
    // chooses. The queue's printable area is the whole sheet.
    const bool turned = page.height() > page.width();
    const double sheetWidth = (turned ? 210 : 297) / 25.4 * Dpi, sheetHeight = (turned ? 297 : 210) / 25.4 * Dpi;
    ASSERT_NEAR(page.width(), sheetWidth, 2);
    ASSERT_NEAR(page.height(), sheetHeight, 2);
    const auto onSheet = [&](const QRectF& landscape) {
        if (!turned) return landscape;
        return QRectF(landscape.top(), sheetHeight - landscape.right(), landscape.height(), landscape.width());
    };
    const double tolerance = 0.3 / 25.4 * Dpi;

    // The seal's red where the canvas puts it: its 120-pixel square at (334, 227) on the canvas
    // at (21, 60) 2350 x 1550.
    const QRectF seal = onSheet(PageUnitsToPixels(QRectF(1329.17, 939.63, 470, 465), Dpi));
    const QRectF red = BoundsOf(page, page.rect(), IsRed);
    ExpectEdgesNear(red, seal, tolerance);

    // The texts' black where the print canvas has its texts, the canvas stretched onto
    // (21, 60) 2350 x 1550 PageUnits (conversions of a 1200 dpi printer).
    const QImage canvas = program.Window().PrintCanvas()->Surface().Image().convertToFormat(QImage::Format_RGB32);
    const QRectF canvasText = BoundsOf(canvas, canvas.rect(), IsBlack);
    ASSERT_FALSE(canvasText.isEmpty());
    const QRectF text = onSheet(CanvasToPagePixels(canvasText, QRectF(21, 60, 2350, 1550), canvas.size(), Dpi));
    const QRectF black = BoundsOf(page, page.rect(), IsBlack);
    const double textTolerance = tolerance + 2350.0 / 600 * Dpi / 254;  // and one canvas pixel
    ExpectEdgesNear(black, text, textTolerance);
    QFile::remove(output);
}

TEST_F(CupsQueue, AbortedJobNeverReachesTheQueue) {
    const int lastBefore = LastJobIdOf(queue_);
    QtPrintJobWindows windows;
    QtPrinterServices printer(&windows);
    printer.SetPrinterName(queue_);
    printer.SetDialogSkipped(true);
    ASSERT_TRUE(printer.StartPrintJob(nullptr, true, 2, 1, 0, 0));
    EXPECT_EQ(printer.Printer().printerName(), queue_);
    ASSERT_NE(printer.ProgressWindow(), nullptr);
    QTest::mouseClick(printer.ProgressWindow()->findChild<QPushButton*>(), Qt::LeftButton);
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::black);
    if (QPainter* page = printer.PagePainter()) page->drawImage(QRectF(0, 0, 100, 100), picture);
    EXPECT_EQ(EndJob(printer), QString());
    EXPECT_EQ(printer.LastJobId(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(OurJobsAfter(queue_, lastBefore).empty());
}

TEST_F(CupsQueue, PrinterMadeWhileCupsWasAwayFindsTheQueueLater) {
    const QString socket = ScratchDirectory() + QStringLiteral("/no-cupsd.sock");
    cupsSetServer(QFile::encodeName(socket).constData());
    QtPrinterServices printer;
    printer.SetDialogSkipped(true);
    EXPECT_FALSE(printer.StartPrintJob(nullptr, true, 2, 1, 0, 0));
    // Qt has quietly turned to PDF output without a file: that is no printer.
    EXPECT_NE(printer.Printer().outputFormat(), QPrinter::NativeFormat);
    cupsSetServer(nullptr);

    ASSERT_TRUE(printer.StartPrintJob(nullptr, true, 2, 1, 0, 0));
    EXPECT_EQ(printer.Printer().outputFormat(), QPrinter::NativeFormat);
    EXPECT_FALSE(printer.Printer().printerName().isEmpty());
    // Dropped, so that nothing is printed on whichever queue is the default.
    printer.AbortJob();
    EXPECT_EQ(EndJob(printer), QString());
    EXPECT_EQ(printer.LastJobId(), 0);
}

namespace {
// CUPS-PDF's PDF of a job once the job is done and the file no longer grows; empty when none
// came out in time.
QString WaitForPdfOfJob(const QString& queue, const QStringList& folders, int jobId) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::optional<QueuedJob> job = JobById(queue, jobId);
        if (job && job->State >= IPP_JSTATE_STOPPED) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    qint64 lastSize = -1;
    while (std::chrono::steady_clock::now() < deadline) {
        const QString output = PdfOfJob(folders, jobId);
        if (!output.isEmpty()) {
            const qint64 size = QFileInfo(output).size();
            if (size > 0 && size == lastSize) return output;
            lastSize = size;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return {};
}
}  // namespace

// The whole way through a real queue: the correction entered in 打印校准… for the queue, the
// alignment page printed from the window and the correction kept with 确定; then a certificate
// printed on the queue. Both pages are measured on CUPS-PDF's output.
TEST_F(CupsQueue, AlignmentPageAndCertificateLandWithTheQueuesCorrection) {
    const QStringList folders = CupsPdfOutputFolders();
    ScratchRunDirectory run;
    QtPrintingProgram program(run.Path());
    program.Printer.SetPrinterName(queue_);
    program.Printer.SetDialogSkipped(true);
    program.ImportSeal(MakeSealPng(400));
    FindControl<QLineEdit>(program.Window(), QStringLiteral("编辑框_日期"))->setText(QStringLiteral("2014年12月4日"));

    // +1.5 mm across, +2.0 mm down, 101.0 % across, 99.0 % down.
    int alignmentJob = 0;
    bool windowShown = false;
    WhenModalOpens([&](QWidget* window) {
        windowShown = window->objectName() == QStringLiteral("打印校准窗口");
        auto* printers = window->findChild<QComboBox*>(QStringLiteral("组合框_打印机"));
        ASSERT_NE(printers, nullptr);
        EXPECT_EQ(printers->currentText(), queue_);
        window->findChild<QDoubleSpinBox*>(QStringLiteral("数值框_横向偏移"))->setValue(1.5);
        window->findChild<QDoubleSpinBox*>(QStringLiteral("数值框_纵向偏移"))->setValue(2.0);
        window->findChild<QDoubleSpinBox*>(QStringLiteral("数值框_横向比例"))->setValue(101.0);
        window->findChild<QDoubleSpinBox*>(QStringLiteral("数值框_纵向比例"))->setValue(99.0);
        LabelOutputWithJobId(program.Printer);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("按钮_打印校准页")), Qt::LeftButton);
        alignmentJob = program.Printer.LastJobId();
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("按钮_确定")), Qt::LeftButton);
    });
    program.Window().Controls().Calibrate->trigger();
    ASSERT_TRUE(windowShown);
    EXPECT_TRUE(program.Messages.Shown.isEmpty());
    ASSERT_GT(alignmentJob, 0) << "CUPS did not accept the alignment page: " << cupsLastErrorString();

    LabelOutputWithJobId(program.Printer);
    program.Click(u"按钮_打印证书");
    const int certificateJob = program.Printer.LastJobId();
    ASSERT_GT(certificateJob, alignmentJob);

    constexpr int Dpi = 400;
    const auto rasterOf = [&](int jobId, const char* keep) {
        const QString output = WaitForPdfOfJob(queue_, folders, jobId);
        EXPECT_FALSE(output.isEmpty()) << "no PDF of job " << jobId;
        const QImage page = output.isEmpty() ? QImage() : RasterisePdf(output, Dpi);
        if (!page.isNull()) page.save(ScratchDirectory() + QLatin1Char('/') + QLatin1String(keep));
        QFile::remove(output);
        return page;
    };

    // The alignment page: its marks where the corrected geometry puts them. The seal's cross at the
    // centre of the seal as a 1200 dpi printer places it: the canvas corrected to (36, 79)
    // 2373 x 1534 and the seal's square on it (1356.97, 949.55) 474.6 x 460.2, centre
    // (1594.27, 1179.65).
    const QImage alignment = rasterOf(alignmentJob, "alignment-through-cups.png");
    ASSERT_FALSE(alignment.isNull());
    const bool alignmentTurned = alignment.height() > alignment.width();
    const AlignmentDeviations found = MeasureAlignmentPage(LandscapeRaster(alignment, Dpi, alignmentTurned),
                                                           {245, 170, 15, 20, 1.01, 0.99, 1594.27, 1179.65});
    std::cout << "Alignment page through " << queue_.toStdString() << (alignmentTurned ? " (turned)" : "")
              << ": worst deviation in PageUnits: ticks " << found.Ticks << " (" << found.TicksFound
              << " ticks), outline " << found.Outline << ", centre " << found.Centre << ", seal " << found.Seal
              << std::endl;
    EXPECT_TRUE(found.AllFound);
    EXPECT_EQ(found.TicksFound, 2 * 245 + 2 * 170) << "a tick per millimetre and each ruler's 0";
    for (const double worst : {found.Ticks, found.Outline, found.Centre, found.Seal}) EXPECT_LE(worst, 2.0);

    // The certificate: the seal's red fills (1356.97, 949.55) 474.6 x 460.2, and the texts lie where the
    // canvas falls on (21.2205 * 1.01 + 15, 60 * 0.99 + 20) = (36.43, 79.4) -> (36, 79),
    // 2350 * 1.01 = 2373.5 by 1550 * 0.99 = 1534.5 -> 2373 x 1534.
    const QImage page = rasterOf(certificateJob, "certificate-through-cups-corrected.png");
    ASSERT_FALSE(page.isNull());
    const bool turned = page.height() > page.width();
    const double sheetHeight = (turned ? 297 : 210) / 25.4 * Dpi;
    const auto onSheet = [&](const QRectF& landscape) {
        if (!turned) return landscape;
        return QRectF(landscape.top(), sheetHeight - landscape.right(), landscape.height(), landscape.width());
    };
    const double tolerance = 0.2 / 25.4 * Dpi;
    const QRectF seal = onSheet(PageUnitsToPixels(QRectF(1356.97, 949.55, 474.6, 460.2), Dpi));
    const QRectF red = BoundsOf(page, page.rect(), IsRed);
    std::cout << "Certificate seal through " << queue_.toStdString() << ": edges off by "
              << (red.left() - seal.left()) * 254 / Dpi << ", " << (red.top() - seal.top()) * 254 / Dpi << ", "
              << (red.right() - seal.right()) * 254 / Dpi << ", " << (red.bottom() - seal.bottom()) * 254 / Dpi
              << " PageUnits" << std::endl;
    ExpectEdgesNear(red, seal, tolerance);

    const QImage canvas = program.Window().PrintCanvas()->Surface().Image().convertToFormat(QImage::Format_RGB32);
    const QRectF canvasText = BoundsOf(canvas, canvas.rect(), IsBlack);
    ASSERT_FALSE(canvasText.isEmpty());
    const QRectF text = onSheet(CanvasToPagePixels(canvasText, QRectF(36, 79, 2373, 1534), canvas.size(), Dpi));
    const QRectF black = BoundsOf(page, page.rect(), IsBlack);
    std::cout << "Certificate texts through " << queue_.toStdString() << ": edges off by "
              << (black.left() - text.left()) * 254 / Dpi << ", " << (black.top() - text.top()) * 254 / Dpi << ", "
              << (black.right() - text.right()) * 254 / Dpi << ", " << (black.bottom() - text.bottom()) * 254 / Dpi
              << " PageUnits" << std::endl;
    const double textTolerance = tolerance + 2373.0 / 600 * Dpi / 254;  // and one canvas pixel
    ExpectEdgesNear(black, text, textTolerance);

    // The correction was kept for the queue, in the run directory's own database.
    EXPECT_EQ(PrinterCalibrationStore(run.DatabasePath()).Read(queue_), (PrinterCalibration{15, 20, 1010, 990}));
}

namespace {
// The page count of a job's PDF out of CUPS-PDF once the job is done, and the job's title; -1
// when no PDF came out.
int PagesOfFinishedJob(const QString& queue, int jobId, QString* title) {
    const QString output = WaitForPdfOfJob(queue, CupsPdfOutputFolders(), jobId);
    if (output.isEmpty()) return -1;
    if (const std::optional<QueuedJob> job = JobById(queue, jobId); job && title) *title = job->Title;
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {output});
    pdfinfo.waitForFinished(30000);
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                              .match(QString::fromUtf8(pdfinfo.readAllStandardOutput()));
    QFile::remove(output);
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

// A class of 30 imported with the names bound, printing to the queue without its dialog.
struct ClassOfThirty {
    QTemporaryDir dir{ScratchDirectory() + QStringLiteral("/cups-batch-XXXXXX")};
    QtPrintingProgram program;
    explicit ClassOfThirty(const QString& queue) {
        std::vector<QStringList> rows;
        for (int i = 1; i <= 30; ++i) rows.push_back({QStringLiteral("学生%1").arg(i)});
        const QString path = dir.filePath(QStringLiteral("运动会获奖名单.xlsx"));
        EXPECT_TRUE(WriteTestXlsx(path, SheetOf({QStringLiteral("姓名")}, rows)));
        ImportThroughWindow(program.Window(), program.Dialogs, path);
        ChooseColumn(program.Window(), SalutationNameField, 1);
        program.Messages.Shown.clear();
        program.Printer.SetPrinterName(queue);
        program.Printer.SetDialogSkipped(true);
        program.Printer.Printer().printEngine()->setProperty(QPrintEngine::PrintEnginePropertyKey(0xfe00),
                                                             QStringList{QStringLiteral("Label"), QStringLiteral("1")});
    }
};
}  // namespace

TEST_F(CupsQueue, AClassOfThirtyArrivesAsOneJobOfThirtyPages) {
    const int lastBefore = LastJobIdOf(queue_);
    ClassOfThirty run(queue_);
    BatchPrintWindow window(run.program.Session_(), run.program.Window().Services_(), &run.program.Window());
    window.show();
    QTest::mouseClick(FindControl<QPushButton>(window, QStringLiteral("按钮_开始打印")), Qt::LeftButton);

    const int jobId = run.program.Printer.LastJobId();
    ASSERT_GT(jobId, 0) << "CUPS did not accept the job: " << cupsLastErrorString();
    EXPECT_EQ(OurJobsAfter(queue_, lastBefore).size(), 1u) << "one run, one job";
    QString title;
    EXPECT_EQ(PagesOfFinishedJob(queue_, jobId, &title), 30);
    EXPECT_EQ(title, QStringLiteral("运动会获奖名单 1-30"));
    EXPECT_EQ(run.program.Messages.Shown,
              QStringList{QStringLiteral(
                  "批量打印完成：30 张证书（第 1-30 条）已送往打印机（打印作业“运动会获奖名单 1-30”，每张 1 份）。")});
}

TEST_F(CupsQueue, StopAfterThreePagesLeavesAJobOfThreeAndOffersTheFourth) {
    const int lastBefore = LastJobIdOf(queue_);
    ClassOfThirty run(queue_);
    BatchPrintWindow window(run.program.Session_(), run.program.Window().Services_(), &run.program.Window());
    window.show();
    QObject::connect(&window, &BatchPrintWindow::CertificatePrinted, [&](int done, int) {
        if (done == 3) QTest::mouseClick(FindControl<QPushButton>(window, QStringLiteral("按钮_停止")), Qt::LeftButton);
    });
    QTest::mouseClick(FindControl<QPushButton>(window, QStringLiteral("按钮_开始打印")), Qt::LeftButton);

    const int jobId = run.program.Printer.LastJobId();
    ASSERT_GT(jobId, 0) << "CUPS did not accept the job: " << cupsLastErrorString();
    EXPECT_EQ(OurJobsAfter(queue_, lastBefore).size(), 1u);
    EXPECT_EQ(PagesOfFinishedJob(queue_, jobId, nullptr), 3);
    const auto* resume = FindControl<QPushButton>(window, QStringLiteral("按钮_继续"));
    ASSERT_NE(resume, nullptr);
    EXPECT_FALSE(resume->isHidden());
    EXPECT_EQ(resume->text(), QStringLiteral("从第 4 条继续"));
}

namespace {
// CUPS's words for not taking a page handed over to `queue` as the program hands over its pages.
QString WhyCupsDoesNotTake(const QString& queue) {
    QTemporaryFile page(ScratchDirectory() + QStringLiteral("/refused-XXXXXX.ps"));
    if (!page.open()) return QStringLiteral("(no page to hand over)");
    page.write("%!PS\nshowpage\n");
    page.close();
    const QByteArray name = queue.toUtf8();
    const QByteArray file = QFile::encodeName(page.fileName());
    if (cupsPrintFile2(CUPS_HTTP_DEFAULT, name.constData(), file.constData(), "refused", 0, nullptr) != 0)
        return QStringLiteral("(CUPS took the page)");
    return QString::fromUtf8(cupsLastErrorString());
}

// The scheduler's own words when asked for `queue` (Get-Printer-Attributes): for a queue that does
// not exist, "The printer or class does not exist." or its translation.
QString WhatTheSchedulerSaysOf(const QString& queue) {
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http) return QStringLiteral("(no scheduler)");
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippDelete(cupsDoRequest(http, request, "/"));
    const QString words = cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ? QString::fromUtf8(cupsLastErrorString())
                                                                        : QStringLiteral("(the queue exists)");
    httpClose(http);
    return words;
}

// A CUPS-PDF queue of the test's own, made by scripts/cups-for-tests.sh as `kind` says
// ("refusing": refuses jobs; "monochrome": a black-only device; "margins": a printable area 25 mm
// inside every paper's edge), deleted again at the end. The shared queue stays as it is, for the
// tests of other runs printing to it meanwhile.
class OwnQueue {
public:
    OwnQueue(const char* kind, const char* name)
        : name_(QStringLiteral("%1-%2").arg(QLatin1String(name)).arg(QCoreApplication::applicationPid())) {
        problem_ = RunScript({QLatin1String(kind), name_}, &added_);
    }
    ~OwnQueue() {
        bool removed = false;
        RunScript({QStringLiteral("remove"), name_}, &removed);
    }
    OwnQueue(const OwnQueue&) = delete;
    OwnQueue& operator=(const OwnQueue&) = delete;
    bool Added() const { return added_; }
    const QString& Problem() const { return problem_; }
    const QString& Name() const { return name_; }

private:
    QString name_;
    QString problem_;
    bool added_ = false;
};
}  // namespace

// A queue that is not accepting jobs: the certificate, and a batch run's job of many pages, are
// said not to be printed with CUPS's own reason, and the queue holds no job of either.
TEST_F(CupsQueue, AQueueRefusingJobsIsSaidWithCupssReasonAndHoldsNothing) {
    const OwnQueue refusing("refusing", "TessalyRefusing");
    ASSERT_TRUE(refusing.Added()) << "could not add a queue refusing jobs: " << refusing.Problem().toStdString();
    const QString reason = WhyCupsDoesNotTake(refusing.Name());
    ASSERT_TRUE(reason.contains(refusing.Name())) << reason.toStdString();

    {
        QtPrintingProgram program;
        program.Printer.SetPrinterName(refusing.Name());
        program.Printer.SetDialogSkipped(true);
        program.ImportSeal(MakeSealPng(400));
        program.Click(u"按钮_打印证书");
        EXPECT_EQ(program.Messages.Shown, QStringList{QStringLiteral("打印失败：") + reason});
        EXPECT_EQ(program.Printer.LastJobId(), 0);
    }
    {
        ClassOfThirty run(refusing.Name());
        BatchPrintWindow window(run.program.Session_(), run.program.Window().Services_(), &run.program.Window());
        window.show();
        QTest::mouseClick(FindControl<QPushButton>(window, QStringLiteral("按钮_开始打印")), Qt::LeftButton);
        EXPECT_EQ(
            run.program.Messages.Shown,
            QStringList{QStringLiteral("结束打印作业时出错（作业中的证书都没有打印）：打印失败：") + reason +
                        QStringLiteral("\n本次没有打印任何证书。\n还有 30 张没有打印。点“从第 1 条继续”可接着打印。")});
        EXPECT_EQ(FindControl<QPushButton>(window, QStringLiteral("按钮_继续"))->text(),
                  QStringLiteral("从第 1 条继续"));
    }
    EXPECT_TRUE(JobsOf(refusing.Name()).empty());
}

// The scheduler gone between the print dialog and the end of the job: once the job is open, CUPS
// is turned to a socket no scheduler listens on (the shared cupsd itself keeps running for the
// other tests). The page is said not to be printed, with CUPS's reason, and nothing is queued.
TEST_F(CupsQueue, ASchedulerGoneSinceTheDialogIsSaidWithCupssReason) {
    const int lastBefore = LastJobIdOf(queue_);
    const QByteArray nowhere = QFile::encodeName(ScratchDirectory() + QStringLiteral("/gone-cupsd.sock"));
    cupsSetServer(nowhere.constData());
    const QString reason = WhyCupsDoesNotTake(queue_);
    const QString server = QString::fromUtf8(cupsServer());
    cupsSetServer(nullptr);
    ASSERT_FALSE(reason.isEmpty());

    QtPrintingProgram program;
    program.Printer.SetPrinterName(queue_);
    program.Printer.SetDialogSkipped(true);
    bool gone = false;
    QTimer whileTheJobIsOpen;
    whileTheJobIsOpen.setInterval(0);
    QObject::connect(&whileTheJobIsOpen, &QTimer::timeout, [&] {
        if (gone || !program.Printer.ProgressWindow()) return;
        cupsSetServer(nowhere.constData());
        gone = true;
    });
    whileTheJobIsOpen.start();
    program.Click(u"按钮_打印证书");
    whileTheJobIsOpen.stop();
    cupsSetServer(nullptr);

    ASSERT_TRUE(gone) << "the job never showed its progress window";
    // The system's bare reason ("No such file or directory") is said as what it means.
    EXPECT_EQ(program.Messages.Shown,
              QStringList{QStringLiteral("打印失败：无法连接打印服务 CUPS（%1）：%2").arg(server, reason)});
    EXPECT_EQ(program.Printer.LastJobId(), 0);
    EXPECT_TRUE(OurJobsAfter(queue_, lastBefore).empty());
}

namespace {
// The queue is this process's default, as a user's own choice of default is (LPDEST); the
// scheduler's default stays as it is for whatever else prints meanwhile.
class DefaultQueueOfThisProcess {
public:
    explicit DefaultQueueOfThisProcess(const QString& queue)
        : had_(qEnvironmentVariableIsSet("LPDEST")), before_(qgetenv("LPDEST")) {
        qputenv("LPDEST", queue.toUtf8());
    }
    ~DefaultQueueOfThisProcess() {
        if (had_)
            qputenv("LPDEST", before_);
        else
            qunsetenv("LPDEST");
    }

private:
    bool had_;
    QByteArray before_;
};

int RedPixels(const QImage& page) {
    int red = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) red += IsRed(page.pixel(x, y)) ? 1 : 0;
    return red;
}
}  // namespace

// With a black-only queue as the default, a job sent to a colour queue without the print dialog
// is printed in colour - the seal comes out red - however the job was turned to that queue; a
// job for the black-only queue is grey. The colour queue is the shared CUPS-PDF one.
TEST_F(CupsQueue, AJobWithoutTheDialogTakesTheColourModeOfTheQueueThatGetsIt) {
    const OwnQueue monochrome("monochrome", "TessalyMonochrome");
    ASSERT_TRUE(monochrome.Added()) << "could not add a monochrome queue: " << monochrome.Problem().toStdString();
    const DefaultQueueOfThisProcess byDefault(monochrome.Name());
    ASSERT_EQ(QPrinterInfo::defaultPrinterName(), monochrome.Name());
    const QString colour = queue_;
    const QString grey = monochrome.Name();

    QImage seal;
    seal.loadFromData(MakeSealPng(400));
    ASSERT_FALSE(seal.isNull());
    using Turn = std::function<void(QtPrinterServices&)>;
    struct Case {
        const char* How;
        Turn ToQueue;
        QString Queue;
        QPrinter::ColorMode Expected;
    };
    const std::vector<Case> cases = {
        {"SetPrinterName of the colour queue", [&](QtPrinterServices& p) { p.SetPrinterName(colour); }, colour,
         QPrinter::Color},
        {"SelectPrinter of the colour queue", [&](QtPrinterServices& p) { p.SelectPrinter(colour); }, colour,
         QPrinter::Color},
        // Named while a job for the default queue is open, the queue is taken by the next job.
        {"SetPrinterName of the colour queue during a job",
         [&](QtPrinterServices& p) {
             ASSERT_TRUE(p.StartPrintJob(nullptr, true, 2, 1, 0, 0));
             ASSERT_EQ(p.Printer().printerName(), grey);
             p.SetPrinterName(colour);
             p.AbortJob();
         },
         colour, QPrinter::Color},
        {"SelectPrinter of the colour queue, then of the monochrome one",
         [&](QtPrinterServices& p) {
             p.SelectPrinter(colour);
             p.SelectPrinter(grey);
         },
         grey, QPrinter::GrayScale},
        {"the default queue", [](QtPrinterServices&) {}, grey, QPrinter::GrayScale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.How);
        QtPrinterServices printer;
        printer.SetDialogSkipped(true);
        c.ToQueue(printer);
        ASSERT_TRUE(printer.StartPrintJob(nullptr, true, 2, 1, 0, 0));
        ASSERT_EQ(printer.Printer().printerName(), c.Queue);
        EXPECT_EQ(printer.Printer().colorMode(), c.Expected);
        LabelOutputWithJobId(printer);
        QPainter* onPage = printer.PagePainter();
        ASSERT_NE(onPage, nullptr);
        onPage->drawImage(QRectF(1373, 1035, 400, 400), seal);
        ASSERT_EQ(EndJob(printer), QString());
        const int jobId = printer.LastJobId();
        ASSERT_GT(jobId, 0) << "CUPS did not accept the job: " << cupsLastErrorString();

        const QString output = WaitForPdfOfJob(c.Queue, CupsPdfOutputFolders(), jobId);
        ASSERT_FALSE(output.isEmpty()) << "no PDF of job " << jobId;
        const QImage page = RasterisePdf(output, 50);
        QFile::remove(output);
        ASSERT_FALSE(page.isNull());
        // The 40 mm seal is a disc of some 4,900 pixels at 50 dpi.
        if (c.Expected == QPrinter::Color)
            EXPECT_GT(RedPixels(page), 4000);
        else
            EXPECT_EQ(RedPixels(page), 0);
    }
}

// A printer whose printable area leaves 30 mm (85 pt) of the paper's every edge, as its PPD file
// says: the page's origin is the printable area's corner, and the frame of a 245 x 170 mm
// certificate, 10 mm inside it, would run 11 mm past the area's bottom (30 + 160 > 210 - 30 mm):
// that side lies 1 mm inside the area, the other three where they were. Measured on CUPS-PDF's
// sheet, the rulers' every tick (each one's 0 included) with them.
TEST_F(CupsQueue, AlignmentPageFrameLiesInsideAPrintersMargins) {
    const OwnQueue margins("margins", "TessalyMargins");
    ASSERT_TRUE(margins.Added()) << "could not add a queue with margins: " << margins.Problem().toStdString();
    QtPrinterServices printer;
    printer.SetPrinterName(margins.Name());
    printer.SetDialogSkipped(true);
    LabelOutputWithJobId(printer);
    const CertificateJob job = PrintAlignmentPage(
        printer, DefaultCertificateDocument(), QDate(2026, 12, 13), [](const QString&) { return NoCalibration; },
        nullptr);
    ASSERT_EQ(job.Result, JobStart::Opened);
    ASSERT_EQ(job.Failure, QString());
    ASSERT_EQ(job.PrinterName, margins.Name());
    const int jobId = printer.LastJobId();
    ASSERT_GT(jobId, 0) << "CUPS did not accept the alignment page: " << cupsLastErrorString();

    constexpr int Dpi = 400;
    const QString output = WaitForPdfOfJob(margins.Name(), CupsPdfOutputFolders(), jobId);
    ASSERT_FALSE(output.isEmpty()) << "no PDF of job " << jobId;
    const QImage sheet = RasterisePdf(output, Dpi);
    QFile::remove(output);
    ASSERT_FALSE(sheet.isNull());
    sheet.save(ScratchDirectory() + QStringLiteral("/alignment-with-margins.png"));
    const bool turned = sheet.height() > sheet.width();

    // 85 pt = 299.86 PageUnits: the printable area of the A4 landscape sheet is (299.86, 299.86)
    // 2370.28 x 1500.28, and the page's marks lie 299.86 right and down of where they would on a
    // sheet without margins: the seal's cross at (1564.17, 1172.13) so moved.
    const double margin = 85.0 / 72.0 * 254.0;
    ExpectedAlignmentPage expected{245, 170, margin, margin, 1, 1, 1564.17 + margin, 1172.13 + margin};
    expected.Printable = QRectF(margin, margin, 2970 - 2 * margin, 2100 - 2 * margin);
    const AlignmentDeviations found = MeasureAlignmentPage(LandscapeRaster(sheet, Dpi, turned), expected);
    std::cout << "Alignment page through " << margins.Name().toStdString() << (turned ? " (turned)" : "")
              << ": worst deviation in PageUnits: ticks " << found.Ticks << " (" << found.TicksFound
              << " ticks), outline " << found.Outline << ", centre " << found.Centre << ", seal " << found.Seal
              << std::endl;
    EXPECT_TRUE(found.AllFound);
    EXPECT_EQ(found.TicksFound, 2 * 245 + 2 * 170);
    for (const double worst : {found.Ticks, found.Outline, found.Centre, found.Seal}) EXPECT_LE(worst, 2.0);

    // No ink beyond the printable area's bottom down to where the frame 10 mm inside the paper
    // would have been (the rulers' numbers come after that).
    const LandscapeRaster page(sheet, Dpi, turned);
    const std::vector<double> below =
        page.LinesCrossingColumn(margin + 205, expected.Printable.bottom() - 5, margin + 1610);
    EXPECT_TRUE(below.empty()) << below.size() << " lines between the printable area's edge and the paper's";
}

// 打印校准页 in the calibration window opens the print dialog on the printer chosen in the window,
// whichever printer the dialog would have started with otherwise: each of two real queues chosen
// in turn, the dialog then cancelled (nothing is printed).
TEST_F(CupsQueue, AlignmentPageDialogStartsOnThePrinterChosenInTheWindow) {
    const OwnQueue other("margins", "TessalyChosen");
    ASSERT_TRUE(other.Added()) << "could not add a second queue: " << other.Problem().toStdString();
    const int lastBefore = LastJobIdOf(queue_);
    for (const QString& chosen : {other.Name(), queue_, other.Name()}) {
        SCOPED_TRACE(chosen.toStdString());
        QtPrintingProgram program;
        QString dialogPrinter, dialogQueue;
        bool dialogShown = false;
        WhenModalOpens([&](QWidget* window) {
            ASSERT_EQ(window->objectName(), QStringLiteral("打印校准窗口"));
            auto* printers = window->findChild<QComboBox*>(QStringLiteral("组合框_打印机"));
            ASSERT_NE(printers, nullptr);
            const int index = printers->findText(chosen);
            ASSERT_GE(index, 0);
            printers->setCurrentIndex(index);
            WhenModalOpens([&](QWidget* dialog) {
                dialogShown = dialog->inherits("QPrintDialog");
                if (auto* queues = dialog->findChild<QComboBox*>(QStringLiteral("printers")))
                    dialogQueue = queues->currentText();
                if (auto* print = qobject_cast<QPrintDialog*>(dialog)) dialogPrinter = print->printer()->printerName();
                qobject_cast<QDialog*>(dialog)->reject();
            });
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("按钮_打印校准页")), Qt::LeftButton);
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("按钮_取消")), Qt::LeftButton);
        });
        program.Window().Controls().Calibrate->trigger();
        EXPECT_TRUE(dialogShown);
        EXPECT_EQ(dialogQueue, chosen) << "the dialog's printer list";
        EXPECT_EQ(dialogPrinter, chosen) << "the printer the dialog would print on";
        EXPECT_TRUE(program.Messages.Shown.isEmpty()) << program.Messages.Shown.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(OurJobsAfter(queue_, lastBefore).empty()) << "a cancelled dialog prints nothing";
}

// A queue deleted between the print dialog and the end of the job: the page is said not to be
// printed because the printer no longer exists, with CUPS's own reason, and no spool file of
// ours is left in the temporary folder.
TEST_F(CupsQueue, AQueueDeletedSinceTheDialogIsSaidToBeGoneWithCupssReason) {
    const OwnQueue doomed("monochrome", "TessalyDoomed");
    ASSERT_TRUE(doomed.Added()) << "could not add a queue to delete: " << doomed.Problem().toStdString();
    const QStringList spoolBefore =
        QDir(QDir::tempPath()).entryList({QStringLiteral("tessaly-job-*")}, QDir::Files | QDir::Hidden);

    QtPrintingProgram program;
    program.Printer.SetPrinterName(doomed.Name());
    program.Printer.SetDialogSkipped(true);
    bool deleted = false;
    QTimer whileTheJobIsOpen;
    whileTheJobIsOpen.setInterval(0);
    QObject::connect(&whileTheJobIsOpen, &QTimer::timeout, [&] {
        if (deleted || !program.Printer.ProgressWindow()) return;
        bool removed = false;
        RunScript({QStringLiteral("remove"), doomed.Name()}, &removed);
        deleted = removed;
    });
    whileTheJobIsOpen.start();
    program.Click(u"按钮_打印证书");
    whileTheJobIsOpen.stop();
    ASSERT_TRUE(deleted) << "the queue could not be deleted while the job was open";

    // libcups itself says only "No such file or directory"; the scheduler, asked, says what it is.
    const QString reason = WhatTheSchedulerSaysOf(doomed.Name());
    EXPECT_FALSE(reason.startsWith(QLatin1Char('('))) << reason.toStdString();
    EXPECT_EQ(program.Messages.Shown,
              QStringList{QStringLiteral("打印失败：打印机“%1”已不存在（CUPS：%2）").arg(doomed.Name(), reason)});
    EXPECT_EQ(program.Printer.LastJobId(), 0);
    EXPECT_EQ(QDir(QDir::tempPath()).entryList({QStringLiteral("tessaly-job-*")}, QDir::Files | QDir::Hidden),
              spoolBefore);
}
