// Bending one envelope's contents as exact vectors: 10,000 cubic segments through the mesh of
// a cone. This is the work of every batch job's output (SVG, PNG, PDF) and of the window's
// exact picture after each change of a mesh, which is drawn on worker threads; what the
// window shows first meanwhile is a flat picture bent through the new mesh
// (bench/preview_bench.cpp), not this. Reports segments per second.
#include <benchmark/benchmark.h>

#include <cmath>

#include "document.h"
#include "easel_host.h"
#include "label_job.h"
#include "warp.h"

namespace {

constexpr int kSubpaths = 100;
constexpr int kSegmentsEach = 100;

// Counts what arrives, so that the work cannot be optimised away.
class CountingSink : public easel::PathSink {
public:
    void moveTo(const QPointF& p) override { sum += p.x(); }
    void lineTo(const QPointF& p) override { sum += p.x(); }
    void curveTo(const QPointF&, const QPointF&, const QPointF& p) override {
        sum += p.x();
        ++curves;
    }
    void closePath() override {}
    double sum = 0;
    long curves = 0;
};

void BM_warpEnvelope(benchmark::State& state) {
    easel::Document doc;
    const easel::LayerId layer = doc.addLayer("Layer 1");
    // Wavy lines across a 240 x 60 label, each made of 100 cubics.
    std::vector<easel::Subpath> artwork;
    for (int k = 0; k < kSubpaths; ++k) {
        easel::Subpath s;
        const double y = 0.3 + 59.4 * k / (kSubpaths - 1);
        for (int n = 0; n <= kSegmentsEach; ++n) {
            const double x = 240.0 * n / kSegmentsEach;
            const QPointF p(x, y);
            const QPointF h(0.8, (n % 2 ? 0.3 : -0.3));
            s.anchors.push_back({p, p - h, p + h, false});
        }
        easel::Art a;
        a.type = plugin::host::ArtType::Path;
        a.anchors = s.anchors;
        a.selected = true;
        doc.addArt(doc.layer(layer)->group, a);
        artwork.push_back(std::move(s));
    }
    easel::EaselHost host;
    host.setDocument(&doc);
    doc.beginCommand();
    plugin::LabelJob job;
    plugin::createEnvelope(host, job, true);
    job.mesh->setGrid(4, 3);
    job.mesh->layout({160, 100, fxpipe::Middle});
    const easel::Art* envelope = doc.art(easel::EaselHost::idOf(job.envelope));
    const easel::MeshMap map(doc.art(envelope->meshArt)->mesh, doc.bounds(envelope->contents));

    CountingSink out;
    for (auto _ : state) {
        easel::WarpingSink warp(map, out);
        for (const easel::Subpath& s : artwork)
            easel::emitSubpath(s, warp);
        warp.flush();
    }
    benchmark::DoNotOptimize(out.sum);
    state.counters["segments_per_second"] = benchmark::Counter(
        kSubpaths * kSegmentsEach, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bent_cubics_per_segment"] =
        static_cast<double>(out.curves) / state.iterations() / (kSubpaths * kSegmentsEach);
}
BENCHMARK(BM_warpEnvelope)->Unit(benchmark::kMillisecond);

}  // namespace
