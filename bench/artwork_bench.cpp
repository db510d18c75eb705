// Bending real artwork: N paths (one in ten filled with a gradient), one text line per hundred
// paths and one photo, in an envelope laid onto a cone by the plug-in's own code, bent as the
// SVG writer bends it (paths and text as vectors, gradients and the photo as pictures through
// the mesh), and the writing of it all as SVG, which signs the envelope as it writes and
// reads nothing back. Each N is timed interleaved with the same N of solid paths alone, the warp
// Easel had before; "ratio" is the artwork's time over that. Run with increasing N to see the time
// per path stay flat (linear growth).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include "bench_support.h"
#include "document.h"
#include "easel_host.h"
#include "fonts_main.h"
#include "label_job.h"
#include "svg.h"

namespace {

QString photoUri() {
    QImage photo(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            photo.setPixel(x, y, qRgb(x * 4, y * 5, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "PNG");
    return "data:image/png;base64," + QString::fromLatin1(bytes.toBase64());
}

// `paths` small wavy shapes on a 240 x 80 label; with `rich`, gradients, text and a photo.
QByteArray artwork(int paths, bool rich) {
    QString body;
    if (rich)
        body +=
            "<linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#c00\"/>"
            "<stop offset=\"1\" stop-color=\"#00c\"/></linearGradient>";
    const int columns = 100;
    for (int k = 0; k < paths; ++k) {
        const double x = 2.4 * (k % columns), y = 80.0 * (k / columns) / (paths / columns + 1);
        const bool gradient = rich && k % 10 == 0;
        body += QString("<path d=\"M%1 %2c0.5 -0.6 1.2 0.6 1.8 0s0.2 0.6 0 0.6z\" fill=\"%3\"/>")
                    .arg(x)
                    .arg(y + 0.5)
                    .arg(gradient ? "url(#g)" : "#2a6");
    }
    if (rich) {
        for (int t = 0; t < paths / 100; ++t)
            body += QString("<text x=\"%1\" y=\"%2\" font-size=\"3\">Label %3</text>")
                        .arg(2.4 * (t % 90))
                        .arg(4 + (t * 7) % 76)
                        .arg(t);
        body += QString("<image x=\"150\" y=\"10\" width=\"60\" height=\"45\" href=\"%1\"/>")
                    .arg(photoUri());
    }
    return QString(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"80\" "
               "viewBox=\"0 0 240 80\">%1</svg>")
        .arg(body)
        .toUtf8();
}

// A document with its art in a cone envelope, as after a label job.
struct Bent {
    easel::Document doc;
    explicit Bent(const QByteArray& svg) {
        QString error;
        if (!easel::readSvg(svg, "bench.svg", {}, &doc, &error))
            qFatal("%s", qPrintable(error));
        doc.walk([&](const easel::Art& a) {
            if (a.parent == doc.layers().front().group)
                doc.art(a.id)->selected = true;
            return true;
        });
        easel::EaselHost host;
        host.setDocument(&doc);
        doc.beginCommand();
        plugin::LabelJob job;
        plugin::createEnvelope(host, job, true);
        job.mesh->layout({160, 100, fxpipe::Middle});
        doc.endCommand();
    }
};

void BM_bendArtwork(benchmark::State& state) {
    const int paths = static_cast<int>(state.range(0));
    Bent plain(artwork(paths, false)), rich(artwork(paths, true));
    size_t bytes = 0;
    tessaly::bench::interleavedRatio(
        state, "artwork_ns", [&](int) { bytes += easel::writeSvg(plain.doc, {}).size(); },
        [&](int) { bytes += easel::writeSvg(rich.doc, {}).size(); }, 1);
    benchmark::DoNotOptimize(bytes);
    state.counters["artwork_us_per_path"] = state.counters["artwork_ns"] / 1000 / paths;
    state.SetComplexityN(paths);
}
BENCHMARK(BM_bendArtwork)
    ->Arg(1000)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
    // Text needs fonts, and fonts a QGuiApplication.
    return tessaly::bench::runBenchmarksWithFonts(argc, argv);
}
