// One live-preview update in Easel's window at 10,000 paths: the plug-in lays a new cone's
// mesh and asks for a redraw, and the canvas repaints (request -> canvas repainted), against
// a plain flat paint of the same art at the same view. The canvas first shows its flat
// picture bent through the new mesh; the exact vector bend follows, drawn on every core.
//
// Counters of BM_PreviewUpdateOverFlatPaint: `preview_ms` (the time to the first updated
// picture; it should fit one 60 Hz frame, `frame_ms`), `flat_ms`, and `ratio`, preview over
// flat (goal: at most 1.5); `mesh_ms` is the plug-in's share of the preview. Both also as the
// main thread's processor time (`*_cpu_ms`), which a busy machine does not inflate.
// BM_ExactPictureAfterAChange times the change to the exact picture.
//
// Runs on Qt's offscreen platform: cmake --build --preset release &&
// build/release/bench/preview_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <time.h>

#include <chrono>
#include <memory>

#include "canvas.h"
#include "communicator.h"
#include "document.h"
#include "easel_host.h"
#include "label_job.h"
#include "many_paths.h"
#include "renderer.h"
#include "svg.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The calling thread's processor time, in milliseconds: on a busy machine the wall time also
// counts the time the thread waited for a processor.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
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
        change(0);
        canvas.finishPictures();
        change(1);
        canvas.finishPictures();
    }
    ~PreviewScene() {
        plugin::finishJob(host, job);
        document.endCommand();
        canvas.setDocument(nullptr);
    }

    // A parameters request's work on the main thread: two cones in turn, so that every call
    // really changes the mesh.
    void change(int turn) {
        static const plugin::ConeParams cones[] = {{260, 180, fxpipe::Middle},
                                                   {250, 190, fxpipe::Top}};
        plugin::ConeCheck result;
        plugin::updatePreview(host, job, cones[turn % 2], result);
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
};

void BM_PreviewUpdateOverFlatPaint(benchmark::State& state) {
    PreviewScene scene(static_cast<int>(state.range(0)));
    double previewMs = 0, flatMs = 0, changeMs = 0, previewCpuMs = 0, flatCpuMs = 0;
    int turn = 0, previews = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        double cpu = threadCpuMs();
        scene.flatPaint();
        flatMs += msSince(start);
        flatCpuMs += threadCpuMs() - cpu;

        start = Clock::now();
        cpu = threadCpuMs();
        scene.change(++turn);
        changeMs += msSince(start);
        const int painted = scene.canvas.paintCount();
        scene.canvas.repaint();
        previewMs += msSince(start);
        previewCpuMs += threadCpuMs() - cpu;
        if (scene.canvas.paintCount() == painted)
            state.SkipWithError("the canvas did not repaint");
        previews += scene.canvas.previewsShown();

        // The exact bend that follows is no part of the first picture; it must not share the
        // machine with the next turn either.
        state.PauseTiming();
        scene.canvas.finishPictures();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["preview_ms"] = previewMs / n;
    state.counters["flat_ms"] = flatMs / n;
    // The plug-in's share of the preview: the cone check and the mesh laid out.
    state.counters["mesh_ms"] = changeMs / n;
    state.counters["ratio"] = previewMs / flatMs;
    state.counters["preview_cpu_ms"] = previewCpuMs / n;
    state.counters["flat_cpu_ms"] = flatCpuMs / n;
    state.counters["frame_ms"] = 1000.0 / 60;
    state.counters["previews_per_update"] = previews / n;
}
BENCHMARK(BM_PreviewUpdateOverFlatPaint)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ExactPictureAfterAChange(benchmark::State& state) {
    PreviewScene scene(static_cast<int>(state.range(0)));
    int turn = 0;
    for (auto _ : state) {
        scene.change(++turn);
        scene.canvas.repaint();
        scene.canvas.finishPictures();
    }
}
BENCHMARK(BM_ExactPictureAfterAChange)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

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
