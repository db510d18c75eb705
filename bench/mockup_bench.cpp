// A 1000 x 1000 picture of the sample cup's label on its container, from the flat picture
// painted once, against one flat paint of the same label at that size: the counter `ratio`
// says how many flat paints one turn of the cup costs.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "bench_support.h"
#include "communicator.h"
#include "document.h"
#include "easel_host.h"
#include "label_job.h"
#include "mockup.h"
#include "renderer.h"
#include "svg.h"

namespace {

struct SampleLabel {
    easel::Document doc;
    easel::ArtId envelope = easel::kNoArt;

    // The main job: samples/cup.svg on a cup 80 mm across the top and 60 mm at the bottom.
    SampleLabel() {
        QString error;
        if (!easel::readSvgFile(TESSALY_SAMPLES "/cup.svg", &doc, &error))
            throw std::runtime_error(error.toStdString());
        for (const easel::Layer& l : doc.layers())
            for (easel::ArtId id : doc.art(l.group)->members)
                doc.art(id)->selected = true;
        easel::EaselHost host;
        host.setDocument(&doc);
        doc.beginCommand();
        plugin::LabelJob job;
        plugin::createEnvelope(host, job, true);
        plugin::ConeCheck check;
        plugin::updatePreview(host, job, {80 * 72 / 25.4, 60 * 72 / 25.4, fxpipe::Top}, check);
        doc.endCommand();
        envelope = easel::EaselHost::idOf(job.envelope);
        host.setDocument(nullptr);
    }
};

void BM_mockupOverFlatPaint(benchmark::State& state) {
    const SampleLabel sample;
    const QSize size(1000, 1000);
    // The flat picture a 1000 x 1000 mock-up samples, made once as the window's cache does.
    const std::optional<easel::FlatLabel> flat =
        easel::makeFlatLabel(sample.doc, sample.envelope, 1);
    if (!flat) {
        state.SkipWithError("the sample label has no cone");
        return;
    }
    const std::optional<easel::FlatLabel> cached = easel::makeFlatLabel(
        sample.doc, sample.envelope, easel::flatResolutionFor(flat->cup, size));
    // One flat paint of the label, 1000 pixels across its longer side.
    bool empty = false;
    const easel::Rect bent = easel::paintedBounds(sample.doc, sample.envelope, &empty);
    const double dpi = 72 * 1000 / std::max(bent.width(), bent.height());
    const easel::MockupView view;
    long sum = 0;
    tessaly::bench::interleavedRatio(
        state, "mockup_ns",
        [&](int) { sum += easel::renderImage(sample.doc, bent, dpi, Qt::transparent).width(); },
        [&](int) { sum += easel::renderMockup(*cached, view, size).width(); }, 2);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_mockupOverFlatPaint)->Unit(benchmark::kMillisecond);

}  // namespace
