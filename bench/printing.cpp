// 打印当前证书 to a PDF file with the print dialog skipped: the default certificate with an
// 800 x 800 seal, one job of one page per certificate. Target: median at most 25 ms.
// 批量打印… of 1,000 records of a 100,000-row workbook to one PDF file, through its window as a
// user starts it (the check before printing included). Targets: at least 150 certificates a
// second, at most 30 KB a page.
// The same run as a whole process (…Process: this program started again with `--batch-once`,
// in the environment as it is, its heap tuned by the program's own TuneHeap): the application
// started, the workbook imported, the 1,000 certificates printed, the process ended. Target: median
// at most 0.3 s. On the 2-core development machine it was 0.58 s with glibc's heap defaults and
// 0.37 s with the heap tuned; drawn through the one page painter, with each line laid out once
// per font, 0.31-0.34 s (median of nine; see bench/README.md), peak resident memory 65 MB.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/HeapTuning.h"
#include "app/Program.h"
#include "bench/BenchProgram.h"
#include "printing/QtPrinterServices.h"
#include "session/Clock.h"
#include "tools/workbook-writers/XlsxWriter.h"
#include "ui/BatchPrintWindow.h"
#include "ui/FileDialogs.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/PopupComboBox.h"
#include "ui/RecordControls.h"

namespace {
// A round red seal on pure white: a ring, a five-pointed star and a few characters.
QByteArray SealPicture(int size) {
    QImage seal(size, size, QImage::Format_RGB32);
    seal.fill(Qt::white);
    QPainter painter(&seal);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor red(210, 20, 20);
    painter.setPen(QPen(red, size * 0.04));
    painter.drawEllipse(QRectF(size * 0.04, size * 0.04, size * 0.92, size * 0.92));
    QPainterPath star;
    const QPointF centre(size / 2.0, size / 2.0);
    for (int i = 0; i < 10; ++i) {
        const double radius = (i % 2 == 0 ? 0.16 : 0.065) * size;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        i == 0 ? star.moveTo(point) : star.lineTo(point);
    }
    star.closeSubpath();
    painter.fillPath(star, red);
    QFont font;
    font.setPixelSize(size / 9);
    painter.setFont(font);
    painter.setPen(red);
    painter.drawText(QRectF(0, size * 0.68, size, size * 0.15), Qt::AlignCenter, QStringLiteral("某县某镇初级中学"));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    seal.save(&buffer, "PNG");
    return bytes;
}

void PrintCurrentCertificateToPdf(benchmark::State& state) {
    QTemporaryDir scratch;
    const QString pdf = scratch.filePath(QStringLiteral("certificate.pdf"));
    QtPrinterServices printer;
    printer.SetDialogSkipped(true);
    printer.SetOutputFile(pdf);
    BenchSupport::QuietServices quiet;
    Program program(quiet.Make(&printer));
    program.Session_().SetSealPicture(SealPicture(800));

    for (auto _ : state) program.Session_().PrintCurrentCertificate();

    if (QFileInfo(pdf).size() < 1000) state.SkipWithError("no page was printed");
    state.counters["pdf_bytes"] = static_cast<double>(QFileInfo(pdf).size());
}
// 自动批量打印 over 1,000 records, each its own job to PDF with the dialog skipped.
void BatchPrintThousandRecordsToPdf(benchmark::State& state) {
    constexpr int Records = 1000;
    QTemporaryDir scratch;
    std::string sheetData = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>姓名</t></is></c></row>";
    for (int r = 2; r <= Records + 1; ++r)
        sheetData += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) +
                     "\" t=\"inlineStr\"><is><t>学生" + std::to_string(r) + "</t></is></c></row>";
    WorkbookWriters::XlsxBook book;
    book.sheets.push_back({"名单", WorkbookWriters::WorksheetXml(sheetData), "", ""});
    const QString workbook = scratch.filePath(QStringLiteral("名单.xlsx"));
    WorkbookWriters::WriteXlsx(QFile::encodeName(workbook).toStdString(), book);

    QtPrinterServices printer;
    printer.SetDialogSkipped(true);
    printer.SetOutputFile(scratch.filePath(QStringLiteral("certificate.pdf")));
    BenchSupport::QuietServices quiet;
    quiet.Dialogs.Path = workbook;
    Program program(quiet.Make(&printer));
    MainWindow& window = program.Window();
    program.Session_().SetSealPicture(SealPicture(400));
    BenchSupport::ImportThroughWindow(window);
    window.Session_().Bind(SalutationNameField, 0 + 1);
    if (program.Session_().Records().State().Fields[SalutationNameField].Values.size() != Records)
        state.SkipWithError("no records");

    const int layoutsBefore = window.Session_().LayoutsMade();
    for (auto _ : state) window.Session_().PrintAllRecords();
    state.counters["certificates_per_second"] = benchmark::Counter(
        static_cast<double>(Records) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Each record is laid out once: the preview's layout is the one printed.
    state.counters["layouts_per_record"] = static_cast<double>(window.Session_().LayoutsMade() - layoutsBefore) /
                                           (static_cast<double>(Records) * static_cast<double>(state.iterations()));
}

// A class list of 100,000 rows: names in column A, the event in column B (shared strings).
QString HundredThousandRowWorkbook() {
    const QString path = QDir::cleanPath(QStringLiteral(TESSALY_RUN_DIR "/../bench-data/获奖名单-100000行.xlsx"));
    if (QFile::exists(path)) return path;
    QDir().mkpath(QFileInfo(path).path());
    using namespace WorkbookWriters;
    const char* given[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋"};
    const char* events[] = {"男子跳绳", "女子跳远", "男子一百米", "女子八百米", "男子铅球", "女子跳高"};
    std::string strings;
    int count = 0;
    auto addString = [&](const std::string& text) {
        strings += "<si><t>" + text + "</t></si>";
        return count++;
    };
    const int nameHeader = addString("姓名");
    const int eventHeader = addString("项目");
    int eventStrings[6];
    for (int e = 0; e < 6; ++e) eventStrings[e] = addString(events[e]);
    std::string sheetData = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>" + std::to_string(nameHeader) +
                            "</v></c><c r=\"B1\" t=\"s\"><v>" + std::to_string(eventHeader) + "</v></c></row>";
    for (int r = 2; r <= 100'001; ++r) {
        const int name = addString(std::string("李") + given[r % 10] + given[(r / 10) % 10]);
        const std::string row = std::to_string(r);
        sheetData += "<row r=\"" + row + "\"><c r=\"A" + row + "\" t=\"s\"><v>" + std::to_string(name) +
                     "</v></c><c r=\"B" + row + "\" t=\"s\"><v>" + std::to_string(eventStrings[r % 6]) +
                     "</v></c></row>";
    }
    XlsxBook book;
    book.sheets.push_back({"名单", WorksheetXml(sheetData), "", ""});
    book.sharedStrings = SharedStringsXml(strings, count);
    WriteXlsx(QFile::encodeName(path).toStdString(), book);
    return path;
}

constexpr int BatchCertificates = 1000;

// The main window as a user has it before 批量打印…: the 100,000-row workbook imported through the
// import window, the names and the events bound, a seal. False when the records are not there.
bool PrepareHundredThousandRecords(Program& program) {
    MainWindow& window = program.Window();
    window.Session_().SetSealPicture(SealPicture(400));
    BenchSupport::ImportThroughWindow(window);
    for (const auto& [field, column] : {std::pair{SalutationNameField, 0}, std::pair{Body3Field, 1}}) {
        window.Session_().Bind(field, column + 1);
    }
    return program.Session_().Records().State().Fields[SalutationNameField].Values.size() == 100'000;
}

// 批量打印… of records 1-1000 to one PDF file, through the window as a user starts it. False when
// not every certificate was printed.
bool PrintThousandToOnePdf(MainWindow& window, const QString& pdf, int* layouts = nullptr) {
    BatchPrintWindow batch(window.Session_(), window.Services_(), &window);
    const BatchPrintControls& controls = batch.Controls();
    controls.ListedRecords->click();
    controls.RecordList->setText(QStringLiteral("1-%1").arg(BatchCertificates));
    controls.ToOnePdf->click();
    controls.PdfFile->setText(pdf);
    int printed = 0;
    QObject::connect(&batch, &BatchPrintWindow::CertificatePrinted, [&printed](int done, int) { printed = done; });
    batch.StartPrinting();
    if (layouts) *layouts = batch.LayoutsMade();
    return printed == BatchCertificates;
}

void BatchWindowThousandOfHundredThousandToOnePdf(benchmark::State& state) {
    QTemporaryDir scratch;
    const QString pdf = scratch.filePath(QStringLiteral("获奖证书.pdf"));
    BenchSupport::QuietServices quiet;
    quiet.Dialogs.Path = HundredThousandRowWorkbook();
    Program program(quiet.Make());
    if (!PrepareHundredThousandRecords(program)) state.SkipWithError("no records");

    int layouts = 0;
    for (auto _ : state) {
        if (!PrintThousandToOnePdf(program.Window(), pdf, &layouts))
            state.SkipWithError("the run did not print every certificate");
    }
    // The check before printing and the run share each record's page: one layout a record.
    state.counters["layouts_per_record"] = static_cast<double>(layouts) / BatchCertificates;
    state.counters["certificates_per_second"] = benchmark::Counter(
        static_cast<double>(BatchCertificates) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["kb_per_page"] = static_cast<double>(QFileInfo(pdf).size()) / 1024.0 / BatchCertificates;
}

// The same run as a whole process, as a user has it from starting the program: this program
// started again (`--batch-once`, see main) with the environment as it is, which starts the
// application, imports the workbook, prints the 1,000 certificates and ends.
// process_cpu_ms is its CPU time, peak_rss_mb its peak resident memory.
void BatchWindowThousandOfHundredThousandToOnePdfProcess(benchmark::State& state) {
    QTemporaryDir scratch;
    const std::string self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toStdString();
    const std::string workbook = QFile::encodeName(HundredThousandRowWorkbook()).toStdString();
    const std::string pdf = QFile::encodeName(scratch.filePath(QStringLiteral("获奖证书.pdf"))).toStdString();
    std::vector<char*> argv{const_cast<char*>(self.c_str()), const_cast<char*>("--batch-once"),
                            const_cast<char*>(workbook.c_str()), const_cast<char*>(pdf.c_str()), nullptr};
    double cpuSeconds = 0, peakMegabytes = 0;
    for (auto _ : state) {
        // The child says its peak resident memory on its standard output: the kernel's own figure
        // for it would count this process's memory as well, which the child shares until its exec.
        int output[2];
        if (pipe(output) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        const auto start = std::chrono::steady_clock::now();
        pid_t child = 0;
        const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(output[1]);
        std::string said;
        char buffer[256];
        for (ssize_t n; spawned == 0 && (n = read(output[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
        close(output[0]);
        if (spawned != 0) {
            state.SkipWithError("cannot start the run");
            return;
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the run did not print every certificate");
            return;
        }
        cpuSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        peakMegabytes = std::max(peakMegabytes, std::atof(said.c_str()));
    }
    state.counters["process_cpu_ms"] = cpuSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["peak_rss_mb"] = peakMegabytes;
}

// `--batch-once WORKBOOK PDF`: the child of the benchmark above, a process like the program's.
int BatchOnce(int& argc, char** argv, const QString& workbook, const QString& pdf) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PrepareApplication(app);
    BenchSupport::QuietServices quiet;
    quiet.Dialogs.Path = workbook;
    Program program(quiet.Make());
    return PrepareHundredThousandRecords(program) && PrintThousandToOnePdf(program.Window(), pdf) ? 0 : 1;
}

BENCHMARK(BatchWindowThousandOfHundredThousandToOnePdf)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK(BatchWindowThousandOfHundredThousandToOnePdfProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

BENCHMARK(BatchPrintThousandRecordsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK(PrintCurrentCertificateToPdf)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
}  // namespace

int main(int argc, char** argv) {
    // As the program's main() does, so that what is measured is what the program does.
    TuneHeap();
    if (argc == 4 && std::string(argv[1]) == "--batch-once") {
        int childArgc = 1;
        const int result = BatchOnce(childArgc, argv, QFile::decodeName(argv[2]), QFile::decodeName(argv[3]));
        std::printf("%.1f\n", BenchSupport::PeakResidentMegabytes());
        return result;
    }
    return BenchSupport::RunInApplication(argc, argv);
}
