// 打印当前证书 to a PDF file with the print dialog skipped: the default certificate with an
// 800 x 800 seal, one job of one page per certificate. Target: median at most 25 ms.

#include <benchmark/benchmark.h>

#include "bench/BenchProgram.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <fstream>

#include <cmath>

#include "app/Application.h"
#include "app/Program.h"
#include "ui/MainWindow.h"
#include "ui/Clock.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"
#include "ui/QtPrinterServices.h"
#include "ui/PopupComboBox.h"
#include "ui/PrintCommands.h"
#include "ui/DataSources.h"
#include "ui/SpreadsheetImport.h"
#include "tools/workbook-writers/XlsxWriter.h"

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
    program.Window().SetSealImage(SealPicture(800));
    program.Window().RedrawBoth();

    for (auto _ : state) PrintCurrentCertificate(program.Window());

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
    const std::string bytes = WorkbookWriters::BuildXlsx(book);
    const QString workbook = scratch.filePath(QStringLiteral("名单.xlsx"));
    std::ofstream(workbook.toStdString(), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    QtPrinterServices printer;
    printer.SetDialogSkipped(true);
    printer.SetOutputFile(scratch.filePath(QStringLiteral("certificate.pdf")));
    BenchSupport::QuietServices quiet;
    quiet.Dialogs.Path = workbook;
    Program program(quiet.Make(&printer));
    MainWindow& window = program.Window();
    program.Window().SetSealImage(SealPicture(400));
    BenchSupport::ImportThroughWindow(window);
    FillSourceList(window, SalutationNameField);
    window.Controls().DataFields[SalutationNameField].SourceBox->setCurrentIndex(0);
    ChooseSource(window, SalutationNameField);
    if (program.State().Records.Fields[SalutationNameField].Values.size() != Records) state.SkipWithError("no records");

    for (auto _ : state) PrintAllRecords(window);
    state.counters["certificates_per_second"] =
        benchmark::Counter(static_cast<double>(Records) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BatchPrintThousandRecordsToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK(PrintCurrentCertificateToPdf)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
}  // namespace

int main(int argc, char** argv) {
    return BenchSupport::RunInApplication(argc, argv);
}
