/*
 * Puts layOutSheet against a brute-force grid search for sector labels of seven cups on three
 * sheet sizes. For each pair, the layout must hold at least as many copies as the search finds in
 * either sheet orientation, and every two copies must lie at least the spacing apart. placeOf
 * builds the sector. sampled flattens its outline by direct Bézier evaluation, so the search does
 * not reuse flattenOutline. inside, tooClose and boxOf are the geometry that bruteForce and the
 * spacing check rely on.
 */
#include "sheet_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "gang_sheet.h"
#include "sector.h"
#include "segment_distance.h"

namespace easel::print {
namespace {

// Points per millimetre, about 2.835; every size below is in mm and is multiplied by this.
constexpr double mm = 72 / 25.4;

struct Cup {
    const char* name;
    double top, bottom, height;  // mm, the label fitted to the top
};

// From a tiny tasting cup to a 300 mm bucket.
const Cup kCups[] = {
    {"tasting 20 mm", 20, 15, 22},
    {"espresso 62 mm", 62, 45, 60},
    {"8 oz 80 mm", 80, 56, 90},
    {"12 oz 90 mm", 90, 60, 110},
    {"tumbler 95 mm", 95, 75, 120},
    {"bowl 150 mm", 150, 40, 60},     // a sector of more than half a turn
    {"bucket 300 mm", 300, 240, 40},  // on none of the sheets
};

struct Sheet {
    const char* name;
    double width, height;  // mm
};

const Sheet kSheets[] = {{"A4", 210, 297}, {"A3", 297, 420}, {"SRA3", 320, 450}};

// The label rectangle is as wide as the top rim's circumference and as high as the slant side,
// fitted to the top.
plugin::SectorPlace placeOf(const Cup& cup) {
    const plugin::ConeParams params{cup.top * mm, cup.bottom * mm, fxpipe::Top};
    const double slant = plugin::slantHeightFor(cup.height * mm, cup.top * mm, cup.bottom * mm);
    return plugin::placeSector(params, plugin::Rect{0, 0, M_PI * cup.top * mm, slant});
}

// The outline as the test sees it: every cubic of the sector's own outline sampled evenly.
Polygon sampled(const plugin::Outline& outline, int perCurve) {
    Polygon out;
    const std::vector<plugin::Point>& p = outline.points;
    // Curve c uses the four points from index 3c on, so neighbouring curves share an end point. t
    // runs from 0 up to but not including 1, so each shared point appears once.
    for (int c = 0; c < outline.curves(); ++c) {
        const plugin::Point* q = &p[static_cast<size_t>(c) * 3];
        for (int k = 0; k < perCurve; ++k) {
            const double t = double(k) / perCurve, s = 1 - t;
            out.emplace_back(s * s * s * q[0].x + 3 * s * s * t * q[1].x + 3 * s * t * t * q[2].x +
                                 t * t * t * q[3].x,
                             s * s * s * q[0].y + 3 * s * s * t * q[1].y + 3 * s * t * t * q[2].y +
                                 t * t * t * q[3].y);
        }
    }
    return out;
}

using tessaly::test::pointToSegment;

// Even-odd ray crossing: each edge whose ends straddle p's y and lies right of p toggles the
// result. The division only runs when the ends' y values differ, so its divisor is never zero.
bool inside(const Polygon& poly, QPointF p) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if ((poly[i].y() > p.y()) != (poly[j].y() > p.y()) &&
            p.x() <
                (poly[j].x() - poly[i].x()) * (p.y() - poly[i].y()) / (poly[j].y() - poly[i].y()) +
                    poly[i].x())
            in = !in;
    return in;
}

// Whether two outlines come closer than `gap`: a vertex of one near an edge of the other, or
// one's vertex inside the other.
bool tooClose(const Polygon& a, const Polygon& b, double gap) {
    if (inside(a, b.front()) || inside(b, a.front()))
        return true;
    for (int pass = 0; pass < 2; ++pass) {
        const Polygon& v = pass ? b : a;
        const Polygon& e = pass ? a : b;
        for (const QPointF& p : v)
            for (size_t j = 0; j < e.size(); ++j)
                if (pointToSegment(p, e[j], e[(j + 1) % e.size()]) < gap)
                    return true;
    }
    return false;
}

struct Box {
    double x0, y0, x1, y1;
};

Box boxOf(const Polygon& p) {
    // The box starts inverted so the first point sets it.
    Box b{1e300, 1e300, -1e300, -1e300};
    for (const QPointF& q : p)
        b = {std::min(b.x0, q.x()), std::min(b.y0, q.y()), std::max(b.x1, q.x()),
             std::max(b.y1, q.y())};
    return b;
}

// Bottom-left first fit over a grid of positions `step` apart, upright then turned at each:
// what a patient person moving copies about finds. Grid cells whose centres a placed copy
// covers turn most overlapping tries away before the outlines are measured.
int bruteForce(const Polygon& outline, double width, double height, double spacing, double margin,
               double step) {
    const Box b = boxOf(outline);
    Polygon shapes[2];
    for (const QPointF& p : outline) {
        shapes[0].emplace_back(p.x() - b.x0, p.y() - b.y0);
        shapes[1].emplace_back(b.x1 - p.x(), b.y1 - p.y());
    }
    const double w = b.x1 - b.x0, h = b.y1 - b.y0;
    // Two spare columns and rows keep covered cells of the last positions inside the grid.
    const int columns = static_cast<int>((width - 2 * margin) / step) + 2;
    const int rows = static_cast<int>((height - 2 * margin) / step) + 2;
    // The cells a shape at a grid position covers, relative to that position.
    std::vector<std::pair<int, int>> covers[2];
    for (int s = 0; s < 2; ++s)
        for (int j = 0; j * step < h; ++j)
            for (int i = 0; i * step < w; ++i)
                if (inside(shapes[s], QPointF((i + 0.5) * step, (j + 0.5) * step)))
                    covers[s].emplace_back(i, j);
    std::vector<char> taken(static_cast<size_t>(columns * rows), 0);
    auto cell = [&](int i, int j) -> char& { return taken[static_cast<size_t>(j * columns + i)]; };
    std::vector<Polygon> placed;
    std::vector<Box> boxes;
    // Only positions that keep the whole w × h box within the margins are tried.
    for (int j = 0; margin + j * step + h <= height - margin; ++j) {
        for (int i = 0; margin + i * step + w <= width - margin; ++i) {
            const double x = margin + i * step, y = margin + j * step;
            for (int s = 0; s < 2; ++s) {
                bool free = true;
                for (const auto& [ci, cj] : covers[s])
                    if (i + ci < columns && j + cj < rows && cell(i + ci, j + cj)) {
                        free = false;
                        break;
                    }
                const Box here{x, y, x + w, y + h};
                Polygon moved = shapes[s];
                for (QPointF& q : moved)
                    q += QPointF(x, y);
                for (size_t k = 0; k < placed.size() && free; ++k) {
                    const Box& o = boxes[k];
                    if (o.x0 < here.x1 + spacing && here.x0 < o.x1 + spacing &&
                        o.y0 < here.y1 + spacing && here.y0 < o.y1 + spacing)
                        free = !tooClose(placed[k], moved, spacing);
                }
                if (free) {
                    placed.push_back(moved);
                    boxes.push_back(here);
                    for (const auto& [ci, cj] : covers[s])
                        if (i + ci < columns && j + cj < rows)
                            cell(i + ci, j + cj) = 1;
                    // A position takes at most one copy, so the turned shape is skipped once the
                    // upright one fits.
                    break;
                }
            }
        }
    }
    return static_cast<int>(placed.size());
}

class SheetCount : public ::testing::TestWithParam<std::tuple<Cup, Sheet>> {};

TEST_P(SheetCount, HoldsAtLeastAsManyAsAGridSearchFinds) {
    const auto& [cup, sheet] = GetParam();
    const double bleed = 2 * mm, spacing = 3 * mm;
    const plugin::SectorPlace place = placeOf(cup);
    // layOutSheet gets the flattenOutline polygon, and the search gets its own 24-per-curve
    // sampling of the same 2 mm bleed outline.
    const Polygon outline = flattenOutline(plugin::sectorOutline(place, bleed));
    const SheetRules rules = sheetRules(SheetMarks::None, spacing);
    const SheetLayout layout = layOutSheet(outline, sheet.width * mm, sheet.height * mm, rules);

    const Polygon own = sampled(plugin::sectorOutline(place, bleed), 24);
    const Box b = boxOf(own);
    // The grid step is 1/40 of the smaller box side but never under 1 mm. For example, a 100 × 60
    // pt box gives 1.5 pt, so the step becomes 2.835 pt.
    const double step = std::max(1 * mm, std::min(b.x1 - b.x0, b.y1 - b.y0) / 40);
    int brute = 0;
    // The search runs on the sheet both ways round and keeps the better count. The layout must
    // match that best count.
    for (const bool turned : {false, true}) {
        const double w = (turned ? sheet.height : sheet.width) * mm;
        const double h = (turned ? sheet.width : sheet.height) * mm;
        brute = std::max(brute, bruteForce(own, w, h, spacing, kSheetMargin, step));
    }
    EXPECT_GE(static_cast<int>(layout.copies.size()), brute)
        << cup.name << " on " << sheet.name << ": the layout (" << layout.pattern.toStdString()
        << ") holds " << layout.copies.size() << ", a grid search finds " << brute;

    // Every pair of neighbouring copies at least the spacing apart.
    const SheetShape shape(outline);
    // Pairs whose boxes lie more than the spacing apart are skipped; the rest are measured edge to
    // edge, with 0.01 pt allowed.
    for (size_t i = 0; i < layout.copies.size(); ++i)
        for (size_t j = i + 1; j < layout.copies.size(); ++j) {
            const Polygon a = shape.placed(layout.copies[i]);
            const Polygon c = shape.placed(layout.copies[j]);
            const Box ba = boxOf(a), bc = boxOf(c);
            if (ba.x0 > bc.x1 + spacing || bc.x0 > ba.x1 + spacing || ba.y0 > bc.y1 + spacing ||
                bc.y0 > ba.y1 + spacing)
                continue;
            EXPECT_GE(edgeDistance(a, c), spacing - 0.01)
                << cup.name << " on " << sheet.name << ": copies " << i << " and " << j;
        }
}

INSTANTIATE_TEST_SUITE_P(Cups, SheetCount,
                         ::testing::Combine(::testing::ValuesIn(kCups),
                                            ::testing::ValuesIn(kSheets)),
                         [](const auto& param) {
                             // "espresso 62 mm" on "A4" becomes "espresso_62_mm_on_A4", since test
                             // names may hold only letters, digits and underscores.
                             std::string n = std::string(std::get<0>(param.param).name) + "_on_" +
                                             std::get<1>(param.param).name;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

}  // namespace
}  // namespace easel::print
