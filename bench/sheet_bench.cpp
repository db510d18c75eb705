// The search for the layout of a gang sheet (SRA3, 2 mm bleed, 3 mm spacing, registration
// marks) against drawing the finished sheet at 300 dpi, which every sheet costs anyway: both
// timed in turn, pair by pair, so that both see the same state of the machine. Counters: the
// copies the search finds (`count`), the median times of the search and of the picture
// (`search_ms`, `render_ms`), and the median of the pairs' ratios with their spread
// (`ratio`, `ratio_lo`, `ratio_hi`: the lowest and highest pair).
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "cone_record.h"
#include "document.h"
#include "fonts_main.h"
#include "gang_sheet.h"
#include "label_print.h"
#include "renderer.h"
#include "sheet_layout.h"

namespace {

constexpr double mm = 72 / 25.4;

struct Label {
    easel::Document doc;
    easel::print::GangSheet sheet;
    easel::print::Polygon outline;

    // A striped label for a cup `top` mm across the top, 0.7 of that at the bottom, with the
    // bleed and cut line a print job adds.
    explicit Label(double top) {
        const double bottom = 0.7 * top;
        const double width = M_PI * top * mm,
                     height = plugin::slantHeightFor(1.1 * top * mm, top * mm, bottom * mm);
        const easel::LayerId layer = doc.addLayer("Art");
        easel::Art group;
        group.type = easel::ArtType::Group;
        const easel::ArtId g = doc.addArt(doc.layer(layer)->group, group);
        for (int stripe = 0; stripe < 12; ++stripe) {
            easel::Art a;
            a.type = easel::ArtType::Path;
            a.closed = true;
            const double y0 = -10 + stripe * (height + 20) / 12, y1 = y0 + (height + 20) / 12;
            for (const QPointF& p : {QPointF(-10, y0), QPointF(width + 10, y0),
                                     QPointF(width + 10, y1), QPointF(-10, y1)})
                a.anchors.push_back(easel::Anchor{p, p, p, true});
            a.style.fillPaint = true;
            a.style.fill = {plugin::host::ColorKind::Rgb, stripe % 2 ? 0.9 : 0.1, 0.5, 0.3};
            doc.addArt(g, a);
        }
        doc.art(g)->selected = true;
        easel::ArtId envelope = easel::kNoArt;
        doc.makeEnvelope(0xFFFF, 100, &envelope);
        doc.art(envelope)->name = "Tessaly";
        doc.art(envelope)->note =
            QString::fromStdString(plugin::encodeConeRecord({{top * mm, bottom * mm, fxpipe::Top},
                                                             {0, 0, width, height},
                                                             {-10, -10, width + 10, height + 10}}));
        const easel::print::LabelCone cone = *easel::print::labelCone(doc, envelope);
        sheet.art = easel::print::addBleed(doc, envelope, cone, 2 * mm);
        sheet.cutLines = {easel::print::addCutLine(doc, cone)};
        sheet.cone = cone;
        sheet.bleed = 2 * mm;
        sheet.spacing = 3 * mm;
        sheet.marks = easel::print::SheetMarks::Registration;
        sheet.slug = "bench.svg";
        outline = easel::print::flattenOutline(plugin::sectorOutline(cone.place, sheet.bleed));
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const QPointF& p : outline) {
            x0 = std::min(x0, p.x());
            y0 = std::min(y0, p.y());
            x1 = std::max(x1, p.x());
            y1 = std::max(y1, p.y());
        }
        sheet.outlineBox = {x0, y0, x1, y1};
    }

    easel::print::SheetLayout search() const {
        return easel::print::layOutSheet(
            outline, 320 * mm, 450 * mm,
            easel::print::sheetRules(easel::print::SheetMarks::Registration, 3 * mm));
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_sheetLayout(benchmark::State& state) {
    Label label(static_cast<double>(state.range(0)));
    label.sheet.layout = label.search();
    const easel::Document sheet = easel::print::gangSheetDocument(label.doc, label.sheet);
    const easel::Rect page{0, 0, label.sheet.layout.width, label.sheet.layout.height};
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    std::vector<double> search, render, ratio;
    size_t count = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        count = label.search().copies.size();
        const auto b = Clock::now();
        const QImage picture = easel::renderImage(sheet, page, 300);
        const auto c = Clock::now();
        benchmark::DoNotOptimize(picture.constBits());
        search.push_back(ms(b - a));
        render.push_back(ms(c - b));
        ratio.push_back(search.back() / render.back());
    }
    state.counters["count"] = static_cast<double>(count);
    state.counters["search_ms"] = median(search);
    state.counters["render_ms"] = median(render);
    state.counters["ratio"] = median(ratio);
    state.counters["ratio_lo"] = *std::min_element(ratio.begin(), ratio.end());
    state.counters["ratio_hi"] = *std::max_element(ratio.begin(), ratio.end());
}
// Cups 30, 80 and 95 mm across the top.
BENCHMARK(BM_sheetLayout)->Arg(30)->Arg(80)->Arg(95)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The slug line's text needs fonts, and fonts a QGuiApplication.
    return tessaly::bench::runBenchmarksWithFonts(argc, argv);
}
