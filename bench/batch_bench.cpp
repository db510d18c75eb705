// The batch job as a script runs it, against the raster way of making the same label.
//
// Per output (PNG at 150 dpi, PDF, SVG) and size of drawing (1,000 to 100,000 small paths
// with fills and strokes, bench/many_paths.h): `easel --batch` bends the whole artboard onto
// a cup 80 mm across the top and 60 mm at the bottom, with the real plug-in and the real
// Tessaly as its child. Side by side with it, in the same turns and taking turns to go
// first, runs the raster way: rsvg-convert draws the flat drawing at the same dpi, then
// ImageMagick's `convert -distort Arc` bends the picture onto the same sector.
//
// Counters (medians over the turns; a spread is half the range over the median):
//   easel_ms, easel_spread     the whole batch job
//   raster_ms                  rsvg-convert plus convert
//   ratio, ratio_spread        easel over the raster way, turn by turn (goal for PNG: 0.5)
//   over_rsvg                  easel over rsvg-convert alone, turn by turn
//   peak_mib                   the job's peak resident memory (its largest process)
//   ms_per_1k_paths            linear growth keeps this flat across sizes
// Without rsvg-convert or ImageMagick the raster counters are left out, with a message.
//
//   cmake --build --preset release && build/release/bench/batch_bench
//   build/release/bench/batch_bench --benchmark_filter='Png/100000'
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "many_paths.h"

extern char** environ;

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

struct Run {
    double ms;
    double peakMiB;
};

// Runs a program to its end (at most ten minutes), its output into the folder's log.
Run run(const QStringList& arguments) {
    std::vector<std::string> args;
    for (const QString& a : arguments)
        args.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string log = folder().filePath("programs.log").toStdString();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + args[0]);
    const auto deadline = start + std::chrono::minutes(10);
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0)
            throw std::runtime_error("lost " + args[0]);
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            throw std::runtime_error(args[0] + " took more than ten minutes");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed; see " + log);
    return {ms, usage.ru_maxrss / 1024.0};
}

// ImageMagick as Debian installs it, ahead of anything else of that name on the PATH.
QString program(const QString& name) {
    const QString debian = QStandardPaths::findExecutable(name, {"/usr/bin"});
    return debian.isEmpty() ? QStandardPaths::findExecutable(name) : debian;
}

constexpr double kDpi = 150;

// The raster way's two steps. The sector is the one Easel bends onto: the cup's slant height
// is the artboard's (360 pt), its radii in proportion to the diameters.
struct RasterWay {
    Run rsvg;
    Run arc;
};
RasterWay runRasterWay(const QString& input) {
    const QString flat = folder().filePath("flat.png");
    const Run rsvg = run({program("rsvg-convert"), "-d", QString::number(kDpi), "-p",
                          QString::number(kDpi), "-o", flat, input});
    const double top = 80, bottom = 60, slant = 360 / 72.0 * 25.4;  // mm
    const double outer = slant * top / (top - bottom);
    const double angle = 180 * top / outer;
    auto pixels = [](double mm) { return QString::number(mm / 25.4 * kDpi, 'f', 1); };
    const Run arc =
        run({program("convert"), flat, "-virtual-pixel", "transparent", "-distort", "Arc",
             QString("%1 0 %2 %3").arg(angle).arg(pixels(outer), pixels(outer - slant)),
             folder().filePath("raster-label.png")});
    return {rsvg, arc};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double spread(const std::vector<double>& v) {
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return (*hi - *lo) / 2 / median(v);
}

void BM_BatchJob(benchmark::State& state, const char* extension) {
    const int paths = static_cast<int>(state.range(0));
    const QString input = drawing(paths);
    QStringList easel = {EASEL_PROGRAM, "--batch",
                         input,         "--artboard",
                         "--top",       "80mm",
                         "--bottom",    "60mm",
                         "--output",    folder().filePath(QString("label.%1").arg(extension))};
    if (QString(extension) == "png")
        easel << "--dpi" << QString::number(kDpi);
    const bool raster = !program("rsvg-convert").isEmpty() && !program("convert").isEmpty();
    std::vector<double> easelMs, rasterMs, ratio, overRsvg, peak;
    bool rasterFirst = false;
    for (auto _ : state) {
        RasterWay way{};
        Run job{};
        if (raster && rasterFirst)
            way = runRasterWay(input);
        job = run(easel);
        if (raster && !rasterFirst)
            way = runRasterWay(input);
        rasterFirst = !rasterFirst;
        easelMs.push_back(job.ms);
        peak.push_back(job.peakMiB);
        if (raster) {
            rasterMs.push_back(way.rsvg.ms + way.arc.ms);
            ratio.push_back(job.ms / rasterMs.back());
            overRsvg.push_back(job.ms / way.rsvg.ms);
        }
        state.SetIterationTime(job.ms / 1000);
    }
    state.counters["easel_ms"] = median(easelMs);
    state.counters["easel_spread"] = spread(easelMs);
    state.counters["peak_mib"] = median(peak);
    state.counters["ms_per_1k_paths"] = median(easelMs) / (paths / 1000.0);
    if (!raster) {
        state.SetLabel("no raster way: rsvg-convert or ImageMagick's convert is missing");
        return;
    }
    state.counters["raster_ms"] = median(rasterMs);
    state.counters["ratio"] = median(ratio);
    state.counters["ratio_spread"] = spread(ratio);
    state.counters["over_rsvg"] = median(overRsvg);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Unit(benchmark::kMillisecond);
    b->Arg(1000)->Arg(10000)->Arg(50000)->Arg(100000)->Iterations(5);
}

BENCHMARK_CAPTURE(BM_BatchJob, Png, "png")->Apply(sizes);
BENCHMARK_CAPTURE(BM_BatchJob, Pdf, "pdf")->Apply(sizes);
BENCHMARK_CAPTURE(BM_BatchJob, Svg, "svg")->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
