// Encoding a label's PNG: Easel's encoder (rows filtered and deflated in bands on every core)
// against Qt's writer, on the same picture, the two taking turns to go first. The picture is
// the 10k-path drawing as a batch job paints it, at 150 and 300 dpi. Counters are medians
// over the turns: `qt_ms`, `easel_ms`, their `ratio` turn by turn with its `ratio_spread`
// (interquartile range over the median), and `size_ratio`, our file's size over Qt's.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>

#include <functional>
#include <memory>
#include <vector>

#include "document.h"
#include "fonts_main.h"
#include "many_paths.h"
#include "png_encoder.h"
#include "renderer.h"
#include "summary.h"
#include "svg.h"

namespace {

using tessaly::bench::summarise;

QImage labelPicture(double dpi) {
    auto document = std::make_unique<easel::Document>();
    QString error;
    easel::readSvg(tessaly::bench::manyPathsSvg(10000), "many.svg", QString(), document.get(),
                   &error);
    return easel::renderImage(*document, easel::outputArea(*document), dpi, Qt::transparent);
}

double elapsedMs(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

void BM_PngOverQtWriter(benchmark::State& state) {
    const QImage picture = labelPicture(static_cast<double>(state.range(0)));
    std::vector<double> qt, ours, ratio, size;
    bool oursFirst = false;
    for (auto _ : state) {
        QByteArray mine, theirs;
        auto encodeOurs = [&] { mine = easel::encodePng(picture); };
        auto encodeQt = [&] {
            QBuffer buffer(&theirs);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
        };
        double a = 0, b = 0;
        if (oursFirst) {
            b = elapsedMs(encodeOurs);
            a = elapsedMs(encodeQt);
        } else {
            a = elapsedMs(encodeQt);
            b = elapsedMs(encodeOurs);
        }
        oursFirst = !oursFirst;
        qt.push_back(a);
        ours.push_back(b);
        ratio.push_back(b / a);
        size.push_back(double(mine.size()) / theirs.size());
        state.SetIterationTime((a + b) / 1000);
    }
    state.counters["qt_ms"] = summarise(qt).median;
    state.counters["easel_ms"] = summarise(ours).median;
    state.counters["ratio"] = summarise(ratio).median;
    state.counters["ratio_spread"] = summarise(ratio).spread;
    state.counters["size_ratio"] = summarise(size).median;
}
BENCHMARK(BM_PngOverQtWriter)
    ->Arg(150)
    ->Arg(300)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return tessaly::bench::runBenchmarksWithFonts(argc, argv);
}
