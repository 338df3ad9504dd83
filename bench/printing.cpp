// 打印当前证书 to a PDF file with the print dialog skipped: the default certificate with an
// 800 x 800 seal, one job of one page per certificate. Target: median at most 25 ms.

#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include <cmath>

#include "app/Application.h"
#include "app/Program.h"
#include "certificate/MainWindow.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"
#include "platform/QtPrinterServices.h"
#include "printing/PrintCertificate.h"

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
    QtMessageBoxes messages;
    QtFileDialogs dialogs;
    SystemClock clock;
    Services services;
    services.Messages = &messages;
    services.Dialogs = &dialogs;
    services.Printer = &printer;
    services.Today = &clock;
    services.RunDirectory = QStringLiteral(TESSALY_RUN_DIR);
    Program program(services);
    program.State().SealImage = SealPicture(800);
    program.Window().RedrawBoth();

    for (auto _ : state) PrintCurrentCertificate(program.Window());

    if (QFileInfo(pdf).size() < 1000) state.SkipWithError("no page was printed");
    state.counters["pdf_bytes"] = static_cast<double>(QFileInfo(pdf).size());
}
BENCHMARK(PrintCurrentCertificateToPdf)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
}  // namespace

int main(int argc, char** argv) {
    return BenchSupport::RunInApplication(argc, argv);
}
