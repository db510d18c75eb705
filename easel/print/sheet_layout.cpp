/*
 * Flattens cubic outlines into polygons and measures polygons by edge distance, area and even-odd
 * containment. SheetShape stores one outline twice, as given and turned half a turn, each shifted
 * so its box starts at the origin and split into runs of edges with their boxes. apart and fits
 * reject by box overlap first and measure edge pairs only where boxes come within the gap.
 */
#include "sheet_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace easel::print {

namespace {

// Projects p onto ab as a fraction t clamped to the segment, with a zero-length segment measured
// to a. Example: a (0,0), b (10,0), p (13,4) gives t 1.3, clamped to 1, so the distance from
// (10,0) is 5.
double pointSegment(const QPointF& p, const QPointF& a, const QPointF& b) {
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    double t = len2 > 0 ? QPointF::dotProduct(p - a, ab) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
}

double cross(const QPointF& a, const QPointF& b) {
    return a.x() * b.y() - a.y() * b.x();
}

// True only for a proper crossing; touching, an end lying on the other segment and collinear
// overlap return false, and segmentDistance's endpoint distances then come out 0 for them.
bool segmentsCross(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d) {
    const double d1 = cross(b - a, c - a), d2 = cross(b - a, d - a);
    const double d3 = cross(d - c, a - c), d4 = cross(d - c, b - c);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 &&
           d4 != 0;
}

double segmentDistance(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d) {
    if (segmentsCross(a, b, c, d))
        return 0;
    return std::min({pointSegment(a, c, d), pointSegment(b, c, d), pointSegment(c, a, b),
                     pointSegment(d, a, b)});
}

// Splits a cubic until its control points lie within `tolerance` of its chord: the curve lies
// within their hull, so within `tolerance` of the chord too.
void flattenCubic(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3,
                  double tolerance, int depth, Polygon& out) {
    const double flat = std::max(pointSegment(p1, p0, p3), pointSegment(p2, p0, p3));
    // The depth cap stops splitting even when the tolerance is never met, as with tolerance 0;
    // only each piece's end is pushed, because its start is the end already pushed.
    if (flat <= tolerance || depth >= 24) {
        out.push_back(p3);
        return;
    }
    // Splits at t = 1/2: m is the curve's midpoint, and (p0,a,d,m) and (m,e,c,p3) are the two
    // halves.
    const QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2;
    const QPointF d = (a + b) / 2, e = (b + c) / 2, m = (d + e) / 2;
    flattenCubic(p0, a, d, m, tolerance, depth + 1, out);
    flattenCubic(m, e, c, p3, tolerance, depth + 1, out);
}

Rect extentOf(const Polygon& p, size_t first, size_t count) {
    Rect r{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
           std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
    // Covers points first..first+count, the ends of `count` edges, modulo the size so a run may
    // end at point 0; an empty polygon leaves the box inverted.
    for (size_t k = first; k <= first + count && !p.empty(); ++k) {
        const QPointF& q = p[k % p.size()];
        r.x0 = std::min(r.x0, q.x());
        r.y0 = std::min(r.y0, q.y());
        r.x1 = std::max(r.x1, q.x());
        r.y1 = std::max(r.y1, q.y());
    }
    return r;
}

// Strict, so boxes exactly `gap` apart count as apart.
bool within(const Rect& a, const Rect& b, double gap) {
    return a.x0 < b.x1 + gap && b.x0 < a.x1 + gap && a.y0 < b.y1 + gap && b.y0 < a.y1 + gap;
}

Rect moved(const Rect& r, const QPointF& d) {
    return Rect{r.x0 + d.x(), r.y0 + d.y(), r.x1 + d.x(), r.y1 + d.y()};
}

}  // namespace

Polygon flattenOutline(const plugin::Outline& outline, double tolerance) {
    Polygon out;
    if (outline.points.empty())
        return out;
    auto at = [&](size_t k) { return QPointF(outline.points[k].x, outline.points[k].y); };
    out.push_back(at(0));
    // Curve c takes points 3c to 3c+3 and shares its first point with the curve before it.
    for (int c = 0; c < outline.curves(); ++c) {
        const size_t k = static_cast<size_t>(c) * 3;
        flattenCubic(at(k), at(k + 1), at(k + 2), at(k + 3), tolerance, 0, out);
    }
    // The last end is the start.
    if (out.size() > 1 && out.back() == out.front())
        out.pop_back();
    return out;
}

double polygonArea(const Polygon& polygon) {
    double twice = 0;
    for (size_t k = 0; k < polygon.size(); ++k)
        twice += cross(polygon[k], polygon[(k + 1) % polygon.size()]);
    return std::abs(twice) / 2;
}

// Compares every edge pair, so the cost is the product of the sizes; an empty polygon gives the
// double maximum.
double edgeDistance(const Polygon& a, const Polygon& b) {
    double best = std::numeric_limits<double>::max();
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            best = std::min(
                best, segmentDistance(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()]));
    return best;
}

bool containsPoint(const Polygon& polygon, const QPointF& p) {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const QPointF& a = polygon[i];
        const QPointF& b = polygon[j];
        // Toggles on each edge that a rightward ray from p crosses; the first test makes a.y
        // differ from b.y, so the division never divides by zero.
        if ((a.y() > p.y()) != (b.y() > p.y()) &&
            p.x() < (b.x() - a.x()) * (p.y() - a.y()) / (b.y() - a.y()) + a.x())
            inside = !inside;
    }
    return inside;
}

std::vector<Rect> cornerMarks(const SheetRules& rules) {
    if (rules.markSize <= 0)
        return {};
    const double a = rules.markInset, b = rules.markInset + rules.markSize;
    const double w = rules.width, h = rules.height;
    // Example: inset 10 and size 5 on a sheet 100 wide put the left squares at x 10..15 and the
    // right ones at 85..90.
    return {Rect{a, a, b, b}, Rect{w - b, a, w - a, b}, Rect{a, h - b, b, h - a},
            Rect{w - b, h - b, w - a, h - a}};
}

SheetShape::SheetShape(const Polygon& outline) {
    const Rect box = extentOf(outline, 0, outline.empty() ? 0 : outline.size() - 1);
    width_ = box.width();
    height_ = box.height();
    for (int turned = 0; turned < 2; ++turned) {
        Oriented& o = shape_[turned];
        for (const QPointF& p : outline)
            o.points.push_back(turned ? QPointF(box.x1 - p.x(), box.y1 - p.y())
                                      : QPointF(p.x() - box.x0, p.y() - box.y0));
        // Runs of edges with their extents, so that most pairs of edges are never measured.
        const int n = static_cast<int>(o.points.size());
        constexpr int kRun = 12;
        // Example: 30 edges give runs at 0, 12 and 24, the last one 6 long.
        for (int first = 0; first < n; first += kRun) {
            const int count = std::min(kRun, n - first);
            o.chunks.push_back(Chunk{first, count, extentOf(o.points, first, count)});
        }
    }
}

Polygon SheetShape::placed(const SheetCopy& copy) const {
    Polygon p = shape_[copy.turned].points;
    for (QPointF& q : p)
        q += copy.at;
    return p;
}

bool SheetShape::apart(const SheetCopy& a, const SheetCopy& b, double spacing) const {
    const Rect boxA{a.at.x(), a.at.y(), a.at.x() + width_, a.at.y() + height_};
    const Rect boxB{b.at.x(), b.at.y(), b.at.x() + width_, b.at.y() + height_};
    // The outlines are only as exact as their flattening, on both sides.
    const double gap = spacing + 2 * kFlatness;
    if (!within(boxA, boxB, gap))
        return true;
    const Oriented& sa = shape_[a.turned];
    const Oriented& sb = shape_[b.turned];
    const QPointF d = b.at - a.at;  // b's shape in a's frame
    const int na = static_cast<int>(sa.points.size()), nb = static_cast<int>(sb.points.size());
    for (const Chunk& ca : sa.chunks) {
        for (const Chunk& cb : sb.chunks) {
            // Chunk extents are in each shape's own frame, so b's extent is moved by d first.
            if (!within(ca.extent, moved(cb.extent, d), gap))
                continue;
            for (int i = ca.first; i < ca.first + ca.count; ++i) {
                const QPointF& p0 = sa.points[i];
                const QPointF& p1 = sa.points[(i + 1) % na];
                for (int j = cb.first; j < cb.first + cb.count; ++j) {
                    if (segmentDistance(p0, p1, sb.points[j] + d, sb.points[(j + 1) % nb] + d) <
                        gap)
                        return false;
                }
            }
        }
    }
    return true;
}

bool SheetShape::fits(const SheetCopy& copy, const SheetRules& rules) const {
    const double m = rules.margin;
    // A copy lying exactly on the margin line still fits.
    if (copy.at.x() < m || copy.at.y() < m || copy.at.x() + width_ > rules.width - m ||
        copy.at.y() + height_ > rules.height - m)
        return false;
    const Rect box{copy.at.x(), copy.at.y(), copy.at.x() + width_, copy.at.y() + height_};
    for (const Rect& r : cornerMarks(rules)) {
        // Marks further than clearance from the box are skipped before the outline is built.
        if (!within(box, r, rules.clearance))
            continue;
        const Polygon square{{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
        const Polygon outline = placed(copy);
        // Edge distance misses a mark wholly inside the outline, or an outline inside the mark, so
        // one vertex of each is tested; kFlatness is added once because the square is exact.
        if (edgeDistance(outline, square) < rules.clearance + kFlatness ||
            containsPoint(outline, square.front()) || containsPoint(square, outline.front()))
            return false;
    }
    return true;
}

}  // namespace easel::print
