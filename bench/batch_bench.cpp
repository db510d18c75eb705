// The batch job as a script runs it, per size of drawing: `easel --batch` on a drawing of N
// small paths (1,000, 10,000 and 50,000), the whole artboard bent onto a cup and written as
// SVG, with the real plug-in and the real Tessaly as its child. Each size reports the
// median wall time of a run and `per_10k`, its time over the 10,000-path run's: linear growth
// keeps the 50,000-path run at about 5 (goal: at most 5.5). The start of the two programs is
// in every run alike.
//
//   cmake --build --preset release && build/release/bench/batch_bench
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <map>
#include <stdexcept>
#include <vector>

#include "many_paths.h"

namespace {

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

QString drawing(int paths) {
    const QString path = folder().filePath(QString("paths-%1.svg").arg(paths));
    if (!QFile::exists(path)) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the drawing");
        f.write(tessaly::bench::manyPathsSvg(paths));
    }
    return path;
}

// One run of the batch job; its wall time in milliseconds.
double runBatch(int paths) {
    QProcess easel;
    easel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto start = std::chrono::steady_clock::now();
    easel.start(EASEL_PROGRAM,
                {"--batch", drawing(paths), "--artboard", "--top", "80mm", "--bottom", "60mm",
                 "--output", folder().filePath(QString("label-%1.svg").arg(paths))});
    if (!easel.waitForFinished(300000) || easel.exitCode() != 0)
        throw std::runtime_error("the batch job failed");
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

std::map<int, double>& medians() {
    static std::map<int, double> m;
    return m;
}

void BM_BatchJobPerPathCount(benchmark::State& state) {
    const int paths = static_cast<int>(state.range(0));
    drawing(paths);
    std::vector<double> times;
    for (auto _ : state) {
        const double ms = runBatch(paths);
        times.push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    medians()[paths] = median;
    state.counters["median_ms"] = median;
    state.counters["ms_per_1k_paths"] = median / (paths / 1000.0);
    if (medians().count(10000))
        state.counters["per_10k"] = median / medians()[10000];
}
// 10,000 first: the others are compared with it.
BENCHMARK(BM_BatchJobPerPathCount)
    ->Arg(10000)
    ->Arg(1000)
    ->Arg(50000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
