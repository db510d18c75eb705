// Reading a drawing of many small paths into Easel's document (readSvg: XML, cascade, shapes,
// art), the first half of a big batch job. The reader cannot run beside another version of
// itself in one program, so compare builds by running their binaries in turn, one process
// each, five pairs or more, and take the medians of each side:
//   old/read_bench --benchmark_filter=100000 --benchmark_min_time=0 --benchmark_repetitions=3
// The first repetition of a process is the cold read a batch job does (its memory is new to the
// process), the others are warm. `bytes_per_second` is the file's size over the time.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <memory>

#include "document.h"
#include "fonts_main.h"
#include "many_paths.h"
#include "svg.h"

namespace {

void BM_ReadManyPaths(benchmark::State& state) {
    const QByteArray svg = tessaly::bench::manyPathsSvg(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto doc = std::make_unique<easel::Document>();
        QString error;
        if (!easel::readSvg(svg, "bench.svg", {}, doc.get(), &error))
            qFatal("%s", qPrintable(error));
        benchmark::DoNotOptimize(doc.get());
        // Letting go of the document is not reading it.
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * svg.size());
}
BENCHMARK(BM_ReadManyPaths)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Text needs fonts, and fonts a QGuiApplication; the drawing has none, but a reader
    // without the application would not be the one Easel runs.
    return tessaly::bench::runBenchmarksWithFonts(argc, argv);
}
