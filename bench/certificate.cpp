// Preview speed: one padded keystroke (the nested redraw included, both canvases) and start-up
// to the first rendered preview.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "app/Application.h"
#include "app/Program.h"
#include "bench/BenchProgram.h"
#include "session/Clock.h"
#include "ui/FileDialogs.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"

namespace {
QByteArray SealPng(int size) {
    QImage seal(size, size, QImage::Format_RGB32);
    seal.fill(Qt::white);
    QPainter painter(&seal);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(200, 20, 20), size / 20));
    painter.drawEllipse(size / 20, size / 20, size * 9 / 10, size * 9 / 10);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    seal.save(&buffer, "PNG");
    return bytes;
}

// Types one character into an emptied body box; only the keystroke is timed. A type size or
// seal diameter other than 0 is set first (their boxes change only through stepping, which
// ends in the same document).
void TypeIntoBody(benchmark::State& state, const QByteArray& seal, const QString& otherBody, int typeSize = 0,
                  int sealDiameter = 0) {
    BenchSupport::QuietServices quiet;
    Program program(quiet.Make());
    const MainWindowControls& controls = program.Window().Controls();
    if (typeSize != 0) controls.TypeSize.Box->setText(QString::number(typeSize));
    if (sealDiameter != 0) controls.SealDiameter.Box->setText(QString::number(sealDiameter));
    program.Session_().SetSealPicture(seal);
    program.Window().Controls().Body[4]->setText(otherBody);
    QLineEdit* body = program.Window().Controls().Body[0];
    for (auto _ : state) {
        body->clear();
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(body, Qt::Key_A);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}

void BM_KeystrokeDefault(benchmark::State& state) {
    TypeIntoBody(state, {}, QStringLiteral("，特发此证，以资鼓励。"));
}
void BM_KeystrokeWith800Seal(benchmark::State& state) {
    TypeIntoBody(state, SealPng(800), QStringLiteral("，特发此证，以资鼓励。"));
}
void BM_KeystrokeWith2000CharacterBody(benchmark::State& state) {
    TypeIntoBody(state, {}, QString(2000, QChar(u'荣')));
}

// A long body set small: 500 characters at 9 points, every cell on the canvas.
void BM_Keystroke500CharactersAtSize9(benchmark::State& state) {
    TypeIntoBody(state, {}, QString(500, QChar(u'荣')), 9);
}
// A seal drawn 2,000 pixels across, far larger than the canvas.
void BM_KeystrokeWithSealDiameter2000(benchmark::State& state) {
    TypeIntoBody(state, SealPng(800), QStringLiteral("，特发此证，以资鼓励。"), 0, 2000);
}

void BM_StartUpToFirstPreview(benchmark::State& state) {
    BenchSupport::QuietServices quiet;
    for (auto _ : state) {
        Program program(quiet.Make());
        benchmark::DoNotOptimize(program.Window().CertificateCanvas());
    }
    state.counters["peak_rss_MB"] = BenchSupport::PeakResidentMegabytes();
}

// A whole process from its start to the first rendered preview: the toolkit, the fonts, the
// window and its start-up. The child reports its peak resident memory on standard output.
constexpr char StartUpOnce[] = "--start-up-once";

void BM_ProcessStartUpToFirstPreview(benchmark::State& state) {
    double peakMegabytes = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(StartUpOnce)});
        if (!child.waitForFinished(30000) || child.exitCode() != 0) {
            state.SkipWithError("the start-up child failed");
            break;
        }
        peakMegabytes =
            std::max(peakMegabytes, QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble());
    }
    state.counters["peak_rss_MB"] = peakMegabytes;
}

int StartUpOnceAndReport(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PrepareApplication(app);
    BenchSupport::QuietServices quiet;
    Program program(quiet.Make());
    std::printf("%.1f\n", BenchSupport::PeakResidentMegabytes());
    return 0;
}

BENCHMARK(BM_KeystrokeDefault)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_KeystrokeWith800Seal)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_KeystrokeWith2000CharacterBody)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_Keystroke500CharactersAtSize9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_KeystrokeWithSealDiameter2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_StartUpToFirstPreview)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ProcessStartUpToFirstPreview)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], StartUpOnce) == 0) return StartUpOnceAndReport(argc, argv);
    return BenchSupport::RunInApplication(argc, argv);
}
