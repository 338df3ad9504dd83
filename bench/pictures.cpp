// Picture decoding at the sizes the program uses them: a 600-dpi A3 scan imported as the
// certificate picture, a 10,000 x 10,000 PNG, and pictures made to take the machine (a progressive
// JPEG flooded with scans, a run-length BMP that declares 100 million pixels and holds none).
// Every input is made here, once; peak memory is the process's, its high-water mark reset to the
// memory in use just before each benchmark.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <fstream>

#include "bench/PeakMemory.h"
#include "pictures/Pictures.h"
#include "tests/pictures/Encoders.h"

namespace {
constexpr int A3Width = 7016, A3Height = 9921;  // 297 x 420 mm at 600 dpi

// Cheap repeatable noise, as a scanner leaves on plain paper.
inline int Noise(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<int>((h >> 24) % 7) - 3;
}

// Blank certificate paper: a cream field with scanner noise, a red double frame, a gold band at
// the top and the faint ruled lines the text goes on.
void A3ScanRow(int y, QRgb* row) {
    const int frame = 470, line = 36;
    for (int x = 0; x < A3Width; ++x) {
        int r = 246, g = 241, b = 226;
        const int fromEdge = std::min(std::min(x, A3Width - 1 - x), std::min(y, A3Height - 1 - y));
        if ((fromEdge >= frame && fromEdge < frame + line) || (fromEdge >= frame + 2 * line && fromEdge < frame + 2 * line + 12)) {
            r = 190, g = 30, b = 38;
        } else if (y > 1200 && y < 1900 && fromEdge > frame + 200) {
            r = 212, g = 175, b = 80;
        } else if (fromEdge > frame + 300 && y > 3000 && (y - 3000) % 700 < 6) {
            r = 200, g = 196, b = 186;
        }
        const int n = Noise(x, y);
        row[x] = qRgb(std::clamp(r + n, 0, 255), std::clamp(g + n, 0, 255), std::clamp(b + n, 0, 255));
    }
}

const QByteArray& A3Scan() {
    static const QByteArray bytes = Fixture::JpegFromRows(A3Width, A3Height, A3ScanRow, 85);
    return bytes;
}

// The same scan written progressive: every coefficient has to be kept until the last scan is in;
// at the preview's 1/8 scale the luma's are kept compact (DC and which are nonzero).
const QByteArray& ProgressiveA3Scan() {
    static const QByteArray bytes = Fixture::JpegFromRows(A3Width, A3Height, A3ScanRow, 85, true);
    return bytes;
}

// A legitimate 10,000 x 10,000 PNG: four coloured quadrants shaded from top to bottom.
const QByteArray& LargePng() {
    static const QByteArray bytes = Fixture::PngFromRows(10000, 10000, [](int y, QRgb* row) {
        const int shade = y * 120 / 10000;
        for (int x = 0; x < 10000; ++x) {
            const bool right = x >= 5000, bottom = y >= 5000;
            const int n = Noise(x, y);
            row[x] = right ? (bottom ? qRgb(40 + shade + n, 40 + n, 200 - shade + n) : qRgb(20 + n, 160 + n, 60 + shade + n))
                           : (bottom ? qRgb(230 - shade + n, 200 + n, 40 + n) : qRgb(200 + n, 30 + shade + n, 40 + n));
        }
    });
    return bytes;
}

// Sets the high-water mark of resident memory to what is resident now, so that the benchmark
// that follows reports its own peak. Freed heap is handed back first.
void ResetPeak(benchmark::State& state) {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    state.counters["rss_before_MB"] = BenchSupport::PeakResidentMegabytes();
}

void ReportPeak(benchmark::State& state) { state.counters["peak_rss_MB"] = BenchSupport::PeakResidentMegabytes(); }

// Decodes for the size wanted; a benchmark whose picture does not come out as expected (or is
// not refused, when it should be) reports an error instead of a figure.
void LoadRepeatedly(benchmark::State& state, const QByteArray& bytes, QSize atMost, bool refused) {
    ResetPeak(state);
    PictureLoad load;
    for (auto _ : state) {
        load = LoadPictureFor(bytes, atMost);
        benchmark::DoNotOptimize(load.picture.constBits());
    }
    ReportPeak(state);
    if (load.picture.isNull() != refused || load.reason.isEmpty() != !refused) {
        state.SkipWithError(refused ? "the picture was not refused" : "the picture did not decode");
        return;
    }
    if (!refused) {
        state.counters["width"] = load.picture.width();
        state.counters["height"] = load.picture.height();
    }
}

// The decode at full size, as LoadPicture gives it, for comparison.
void BM_A3ScanFullSize(benchmark::State& state) {
    const QByteArray& bytes = A3Scan();
    ResetPeak(state);
    for (auto _ : state) benchmark::DoNotOptimize(LoadPicture(bytes));
    ReportPeak(state);
}

// The import as the callers do it from now on: decoded for the preview (600 x 400, twice over
// for a high-density screen).
void BM_A3ScanForThePreview(benchmark::State& state) {
    LoadRepeatedly(state, A3Scan(), QSize(1200, 800), false);
}

void BM_ProgressiveA3ScanForThePreview(benchmark::State& state) {
    LoadRepeatedly(state, ProgressiveA3Scan(), QSize(1200, 800), false);
}

void BM_LargePngForThePreview(benchmark::State& state) {
    const QByteArray& bytes = LargePng();
    state.counters["file_MB"] = bytes.size() / 1e6;
    LoadRepeatedly(state, bytes, QSize(1200, 800), false);
}

// 945 x 945 is 40 mm at 600 dpi, the seal as printed.
void BM_LargePngForTheSeal(benchmark::State& state) {
    LoadRepeatedly(state, LargePng(), QSize(945, 945), false);
}

void BM_LargePngFullSize(benchmark::State& state) {
    const QByteArray& bytes = LargePng();
    ResetPeak(state);
    for (auto _ : state) benchmark::DoNotOptimize(LoadPicture(bytes));
    ReportPeak(state);
}

// A 10,000 x 10,000 progressive JPEG of state.range(0) scans, refused.
void BM_ScanFloodJpeg(benchmark::State& state) {
    const QByteArray bytes = Fixture::ScanFloodJpeg(10000, 10000, static_cast<int>(state.range(0)));
    state.counters["file_KB"] = bytes.size() / 1e3;
    LoadRepeatedly(state, bytes, QSize(1200, 800), true);
}

// A run-length BMP declaring 10,000 x 10,000 whose data is only the end-of-bitmap mark, refused.
void BM_EmptyRunLengthBmp(benchmark::State& state) {
    LoadRepeatedly(state, Fixture::RunLengthBmp(10000, 10000, {0, 1}), QSize(1200, 800), true);
}

BENCHMARK(BM_A3ScanForThePreview)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_ProgressiveA3ScanForThePreview)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_LargePngForThePreview)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_LargePngForTheSeal)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_ScanFloodJpeg)->Arg(1000)->Arg(10001)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_EmptyRunLengthBmp)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_LargePngFullSize)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly();
BENCHMARK(BM_A3ScanFullSize)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly();
}  // namespace

BENCHMARK_MAIN();
