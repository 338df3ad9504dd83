// Preview speed: one padded keystroke (the nested redraw included, both canvases) and start-up
// to the first rendered preview.

#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <fstream>
#include <string>

#include "app/Application.h"
#include "app/Program.h"
#include "certificate/MainWindow.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"

namespace {
struct Quiet {
    BenchSupport::QuietMessages messages;
    BenchSupport::FixedFileDialogs dialogs;
    SystemClock clock;
    Services Make() {
        Services services;
        services.Messages = &messages;
        services.Dialogs = &dialogs;
        services.Today = &clock;
        services.RunDirectory = QStringLiteral(TESSALY_RUN_DIR);
        return services;
    }
};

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

// Types one character into an emptied body box; only the keystroke is timed.
void TypeIntoBody(benchmark::State& state, const QByteArray& seal, const QString& otherBody) {
    Quiet quiet;
    Program program(quiet.Make());
    program.State().SealImage = seal;
    program.Window().Box(QStringLiteral("编辑框_主体5"))->setText(otherBody);
    QLineEdit* body = program.Window().Box(QStringLiteral("编辑框_主体1"));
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

void BM_StartUpToFirstPreview(benchmark::State& state) {
    Quiet quiet;
    for (auto _ : state) {
        Program program(quiet.Make());
        benchmark::DoNotOptimize(program.Window().CertificateCanvas());
    }
    state.counters["peak_rss_MB"] = BenchSupport::PeakResidentMegabytes();
}

BENCHMARK(BM_KeystrokeDefault)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_KeystrokeWith800Seal)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_KeystrokeWith2000CharacterBody)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_StartUpToFirstPreview)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace

int main(int argc, char** argv) {
    return BenchSupport::RunInApplication(argc, argv);
}
