// A 1000 x 1000 picture of the sample cup's label on its container as --mockup makes it (the
// flat label painted at the resolution the view needs, the view, the PNG encoding), against
// one flat paint of the same label at that size: the counter `ratio` says how many flat
// paints one picture on the cup costs.
#include <benchmark/benchmark.h>

#include <QBuffer>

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

// What --mockup does for one view: the flat label painted at the resolution the view needs,
// the view ray cast from it, and the picture encoded as PNG.
long mockupAsWritten(const SampleLabel& sample, const easel::MockupView& view, const QSize& size,
                     double resolution) {
    const std::optional<easel::FlatLabel> flat =
        easel::makeFlatLabel(sample.doc, sample.envelope, resolution);
    if (!flat)
        throw std::runtime_error("the sample label could not be painted");
    const QImage picture = easel::renderMockup(*flat, view, size);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png.size();
}

void BM_mockupOverFlatPaint(benchmark::State& state) {
    const SampleLabel sample;
    const QSize size(1000, 1000);
    const std::optional<easel::FlatLabel> probe =
        easel::makeFlatLabel(sample.doc, sample.envelope, 1);
    if (!probe) {
        state.SkipWithError("the sample label has no cone");
        return;
    }
    const double resolution = easel::flatResolutionFor(probe->cup, size);
    // One flat paint of the label, 1000 pixels across its longer side.
    bool empty = false;
    const easel::Rect bent = easel::paintedBounds(sample.doc, sample.envelope, &empty);
    const double dpi = 72 * 1000 / std::max(bent.width(), bent.height());
    const easel::MockupView view;
    long sum = 0;
    tessaly::bench::interleavedRatio(
        state, "mockup_ns",
        [&](int) { sum += easel::renderImage(sample.doc, bent, dpi, Qt::transparent).width(); },
        [&](int) { sum += mockupAsWritten(sample, view, size, resolution); }, 2);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_mockupOverFlatPaint)->Unit(benchmark::kMillisecond);

}  // namespace
