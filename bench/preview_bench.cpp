// One live-preview update in Easel's window at 10,000 paths: the plug-in lays a new cone's
// mesh and asks for a redraw, the canvas repaints at once with its flat picture bent through
// the new mesh (the first picture), then draws the exact vector bend on every core and
// repaints with it (the exact picture). Each turn is timed beside a plain flat paint of the
// same art at the same view, the two taking turns to go first, and every turn changes the
// mesh.
//
// Counters of BM_PreviewOverFlatPaint, medians over all turns of all repetitions:
// `first_ms`, `exact_ms` (from the request to that picture on screen) and `flat_ms`;
// `first_ratio` and `exact_ratio`, each over the flat paint of the same turn (goals: the
// first picture within a 60 Hz frame, `frame_ms`; the exact one within two frames and at most
// 0.5); the same as processor time of all the process's threads (`*_cpu_ms`, `*_cpu_ratio`),
// the workers' included; and `*_spread`, the interquartile range over the median of each
// ratio. On a loaded machine the ratios hold better than the times.
// BM_OneThreadBendAndPaint is the exact picture drawn whole on the calling thread.
//
// Runs on Qt's offscreen platform: cmake --build --preset release &&
// build/release/bench/preview_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "canvas.h"
#include "communicator.h"
#include "document.h"
#include "easel_host.h"
#include "label_job.h"
#include "many_paths.h"
#include "renderer.h"
#include "summary.h"
#include "svg.h"

namespace {

using tessaly::bench::summarise;
using tessaly::bench::Summary;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The processor time of all the process's threads, in milliseconds: the exact picture is
// drawn on worker threads, and on a busy machine the wall time also counts the time the
// threads waited for a processor.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The drawing in Easel's window with a label job running on all of it.
class PreviewScene {
public:
    explicit PreviewScene(int paths) {
        QString error;
        if (!easel::readSvg(tessaly::bench::manyPathsSvg(paths), "many.svg", QString(), &document,
                            &error))
            throw std::runtime_error(error.toStdString());
        document.walk([&](const easel::Art& a) {
            if (a.type == plugin::host::ArtType::Path)
                document.art(a.id)->selected = true;
            return true;
        });
        flat = std::make_unique<easel::Document>(document.state());
        host.setDocument(&document);
        QObject::connect(&host, &easel::EaselHost::redrawRequested, &canvas,
                         &easel::Canvas::meshesChanged);
        document.beginCommand();
        plugin::createEnvelope(host, job, true);
        canvas.resize(900, 700);
        canvas.setDocument(&document);
        canvas.show();
        if (!QTest::qWaitForWindowExposed(&canvas, 10000))
            throw std::runtime_error("the canvas never showed");
        change();
        canvas.finishPictures();
        change();
        canvas.finishPictures();
    }
    ~PreviewScene() {
        plugin::finishJob(host, job);
        document.endCommand();
        canvas.setDocument(nullptr);
    }

    // A parameters request's work on the main thread: two cones in turn, so that every call
    // really changes the mesh.
    void change() {
        static const plugin::ConeParams cones[] = {{260, 180, fxpipe::Middle},
                                                   {250, 190, fxpipe::Top}};
        plugin::ConeCheck result;
        plugin::updatePreview(host, job, cones[turn_++ % 2], result);
    }

    // The same art unbent, painted as the canvas would paint it at this view.
    void flatPaint() {
        QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setTransform(canvas.documentToWidget());
        easel::renderDocument(*flat, painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }

    easel::Document document;
    std::unique_ptr<easel::Document> flat;
    easel::EaselHost host;
    plugin::LabelJob job;
    easel::Canvas canvas;

private:
    int turn_ = 0;
};

struct Turn {
    double flatMs, flatCpuMs, firstMs, firstCpuMs, exactMs, exactCpuMs;
};

// One change of mesh, timed to the first picture and to the exact one.
bool updateOnce(PreviewScene& scene, Turn& t) {
    const auto start = Clock::now();
    const double cpu = processCpuMs();
    scene.change();
    scene.canvas.repaint();
    t.firstMs = msSince(start);
    t.firstCpuMs = processCpuMs() - cpu;
    // Every turn is a change: the first picture is the flat one bent through the new mesh.
    if (scene.canvas.previewsShown() != 1)
        return false;
    scene.canvas.finishPictures();
    t.exactMs = msSince(start);
    t.exactCpuMs = processCpuMs() - cpu;
    return scene.canvas.previewsShown() == 0;
}

void flatOnce(PreviewScene& scene, Turn& t) {
    const auto start = Clock::now();
    const double cpu = processCpuMs();
    scene.flatPaint();
    t.flatMs = msSince(start);
    t.flatCpuMs = processCpuMs() - cpu;
}

void report(benchmark::State& state, const char* name, const std::vector<double>& values) {
    const Summary s = summarise(values);
    state.counters[name] = s.median;
    state.counters[std::string(name) + "_spread"] = s.spread;
}

void BM_PreviewOverFlatPaint(benchmark::State& state) {
    PreviewScene scene(static_cast<int>(state.range(0)));
    std::vector<Turn> turns;
    for (auto _ : state) {
        Turn t{};
        // The two take turns to go first, so that neither always meets the machine as the
        // other left it.
        const bool flatFirst = turns.size() % 2 == 0;
        if (flatFirst)
            flatOnce(scene, t);
        if (!updateOnce(scene, t)) {
            state.SkipWithError("a change did not show its preview, then its exact picture");
            return;
        }
        if (!flatFirst)
            flatOnce(scene, t);
        turns.push_back(t);
    }
    auto column = [&](auto pick) {
        std::vector<double> v;
        for (const Turn& t : turns)
            v.push_back(pick(t));
        return v;
    };
    report(state, "flat_ms", column([](const Turn& t) { return t.flatMs; }));
    report(state, "first_ms", column([](const Turn& t) { return t.firstMs; }));
    report(state, "exact_ms", column([](const Turn& t) { return t.exactMs; }));
    report(state, "first_ratio", column([](const Turn& t) { return t.firstMs / t.flatMs; }));
    report(state, "exact_ratio", column([](const Turn& t) { return t.exactMs / t.flatMs; }));
    report(state, "flat_cpu_ms", column([](const Turn& t) { return t.flatCpuMs; }));
    report(state, "first_cpu_ms", column([](const Turn& t) { return t.firstCpuMs; }));
    report(state, "exact_cpu_ms", column([](const Turn& t) { return t.exactCpuMs; }));
    report(state, "first_cpu_ratio",
           column([](const Turn& t) { return t.firstCpuMs / t.flatCpuMs; }));
    report(state, "exact_cpu_ratio",
           column([](const Turn& t) { return t.exactCpuMs / t.flatCpuMs; }));
    state.counters["frame_ms"] = 1000.0 / 60;
}
BENCHMARK(BM_PreviewOverFlatPaint)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->UseRealTime();

// The whole drawing bent on one thread, as every paint did before the canvas kept pictures.
void BM_OneThreadBendAndPaint(benchmark::State& state) {
    PreviewScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QImage image(scene.canvas.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setTransform(scene.canvas.documentToWidget());
        easel::renderDocument(scene.document, painter);
    }
}
BENCHMARK(BM_OneThreadBendAndPaint)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
