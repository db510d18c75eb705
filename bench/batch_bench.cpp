// The batch job as a script runs it, per size of drawing: `easel --batch` on a drawing of N
// small paths (1,000, 10,000 and 50,000), the whole artboard bent onto a cup and written as
// SVG, with the real plug-in and the real Tessaly as its child. Each size reports the
// median wall time of a run and `per_10k`, its time over the 10,000-path run's: linear growth
// keeps the 50,000-path run at about 5 (goal: at most 5.5). The start of the two programs is
// in every run alike. `cpu_ms` is the two programs' processor time. On a machine shared with
// other work every run is slowed by a different amount, so `best_per_10k` also compares the
// fastest runs, the least disturbed ones.
//
//   cmake --build --preset release && build/release/bench/batch_bench
#include <benchmark/benchmark.h>
#include <sys/resource.h>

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

// The processor time of the children that have ended so far, in milliseconds.
double childrenCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Run {
    double wallMs;
    double cpuMs;  // easel's and Tessaly's processor time, which a busy machine does not inflate
};

// One run of the batch job.
Run runBatch(int paths) {
    const double cpuBefore = childrenCpuMs();
    QProcess easel;
    easel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto start = std::chrono::steady_clock::now();
    easel.start(EASEL_PROGRAM,
                {"--batch", drawing(paths), "--artboard", "--top", "80mm", "--bottom", "60mm",
                 "--output", folder().filePath(QString("label-%1.svg").arg(paths))});
    if (!easel.waitForFinished(300000) || easel.exitCode() != 0)
        throw std::runtime_error("the batch job failed");
    return {
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
        childrenCpuMs() - cpuBefore};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::map<int, std::pair<double, double>>& medians() {
    static std::map<int, std::pair<double, double>> m;
    return m;
}

void BM_BatchJobPerPathCount(benchmark::State& state) {
    const int paths = static_cast<int>(state.range(0));
    drawing(paths);
    std::vector<double> wall, cpu;
    for (auto _ : state) {
        const Run run = runBatch(paths);
        wall.push_back(run.wallMs);
        cpu.push_back(run.cpuMs);
        state.SetIterationTime(run.wallMs / 1000);
    }
    const double wallMs = median(wall), cpuMs = median(cpu);
    const double bestMs = *std::min_element(wall.begin(), wall.end());
    medians()[paths] = {wallMs, bestMs};
    state.counters["median_ms"] = wallMs;
    state.counters["cpu_ms"] = cpuMs;
    state.counters["ms_per_1k_paths"] = wallMs / (paths / 1000.0);
    if (medians().count(10000)) {
        state.counters["per_10k"] = wallMs / medians()[10000].first;
        state.counters["best_per_10k"] = bestMs / medians()[10000].second;
    }
}
// 10,000 first: the others are compared with it.
BENCHMARK(BM_BatchJobPerPathCount)
    ->Arg(10000)
    ->Arg(1000)
    ->Arg(50000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
