#include "warp.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace easel {
namespace {

// Deep enough for any sane mesh; a piece is never shorter than 2^-24 of its segment.
constexpr int kMaxDepth = 24;
// Where the bent piece is compared with the exact map.
constexpr double kSamples[] = {0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875};

QPointF derivative(const Cubic& c, double t) {
    const double u = 1 - t;
    return 3 * u * u * (c.p1 - c.p0) + 6 * u * t * (c.p2 - c.p1) + 3 * t * t * (c.p3 - c.p2);
}

double distance(const QPointF& a, const QPointF& b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Every t in (0, 1) where a(t) = a0 u^3 + 3 a1 u^2 t + 3 a2 u t^2 + a3 t^3 (u = 1 - t) crosses
// `level`.
void crossings(double a0, double a1, double a2, double a3, double level, std::vector<double>& out) {
    // The curve stays within its control values.
    if (level < std::min({a0, a1, a2, a3}) || level > std::max({a0, a1, a2, a3}))
        return;
    auto f = [&](double t) {
        const double u = 1 - t;
        return u * u * u * a0 + 3 * u * u * t * a1 + 3 * u * t * t * a2 + t * t * t * a3 - level;
    };
    // The derivative is a quadratic; its roots split (0, 1) into monotone runs.
    const double A = 3 * (-a0 + 3 * a1 - 3 * a2 + a3), B = 6 * (a0 - 2 * a1 + a2),
                 C = 3 * (a1 - a0);
    std::vector<double> cuts{0};
    if (std::fabs(A) > 1e-12) {
        const double disc = B * B - 4 * A * C;
        if (disc >= 0) {
            const double r = std::sqrt(disc);
            for (double t : {(-B - r) / (2 * A), (-B + r) / (2 * A)})
                if (t > 0 && t < 1)
                    cuts.push_back(t);
        }
    } else if (std::fabs(B) > 1e-12) {
        const double t = -C / B;
        if (t > 0 && t < 1)
            cuts.push_back(t);
    }
    cuts.push_back(1);
    std::sort(cuts.begin(), cuts.end());
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        double lo = cuts[k], hi = cuts[k + 1];
        double flo = f(lo), fhi = f(hi);
        if ((flo > 0) == (fhi > 0) || flo == 0)
            continue;
        for (int n = 0; n < 60 && hi - lo > 1e-13; ++n) {
            const double mid = (lo + hi) / 2;
            const double fm = f(mid);
            if ((fm > 0) == (flo > 0)) {
                lo = mid;
                flo = fm;
            } else {
                hi = mid;
            }
        }
        const double t = (lo + hi) / 2;
        if (t > 1e-12 && t < 1 - 1e-12)
            out.push_back(t);
    }
}

Cubic line(const QPointF& a, const QPointF& b) {
    return {a, a + (b - a) / 3.0, b - (b - a) / 3.0, b};
}

}  // namespace

MeshMap::MeshMap(const Mesh& mesh, const Rect& contentsBounds)
    : mesh_(mesh),
      bounds_(contentsBounds),
      // A contents without width or height maps onto the grid's first line in that direction.
      uPerX_(contentsBounds.width() > 0 ? mesh.columns() / contentsBounds.width() : 0),
      vPerY_(contentsBounds.height() > 0 ? mesh.rows() / contentsBounds.height() : 0) {
    patches_.reserve(static_cast<size_t>(mesh.columns()) * mesh.rows());
    for (int row = 0; row < mesh.rows(); ++row)
        for (int column = 0; column < mesh.columns(); ++column)
            patches_.push_back({mesh.sideU(column, row), mesh.sideU(column, row + 1),
                                mesh.sideV(column, row), mesh.sideV(column + 1, row)});
}

QPointF MeshMap::evaluate(const Patch& p, double s, double t) {
    return coonsPoint(p.c0, p.c1, p.d0, p.d1, s, t);
}

QPointF MeshMap::gridPosition(const QPointF& p) const {
    return {(p.x() - bounds_.x0) * uPerX_, (p.y() - bounds_.y0) * vPerY_};
}

MeshMap::GridPoint MeshMap::locate(const QPointF& p) const {
    const QPointF g = gridPosition(p);
    const int column = std::clamp(static_cast<int>(std::floor(g.x())), 0, mesh_.columns() - 1);
    const int row = std::clamp(static_cast<int>(std::floor(g.y())), 0, mesh_.rows() - 1);
    return {column, row, g.x() - column, g.y() - row};
}

QPointF MeshMap::map(const QPointF& p) const {
    const GridPoint g = locate(p);
    return evaluate(patch(g.column, g.row), g.s, g.t);
}

QPointF MeshMap::mapIn(int column, int row, const QPointF& p) const {
    const QPointF g = gridPosition(p);
    return evaluate(patch(column, row), g.x() - column, g.y() - row);
}

void MeshMap::derivativesIn(int column, int row, const QPointF& p, QPointF* dx, QPointF* dy) const {
    const QPointF g = gridPosition(p);
    const double s = g.x() - column, t = g.y() - row;
    const Patch& q = patch(column, row);
    const QPointF p00 = q.c0.p0, p10 = q.c0.p3, p01 = q.c1.p0, p11 = q.c1.p3;
    // The patch is a polynomial, so this also holds a little past its border.
    const QPointF ds = derivative(q.c0, s) * (1 - t) + derivative(q.c1, s) * t - q.d0.at(t) +
                       q.d1.at(t) - ((p10 - p00) * (1 - t) + (p11 - p01) * t);
    const QPointF dt = q.c1.at(s) - q.c0.at(s) + derivative(q.d0, t) * (1 - s) +
                       derivative(q.d1, t) * s - ((p01 - p00) * (1 - s) + (p11 - p10) * s);
    *dx = ds * uPerX_;
    *dy = dt * vPerY_;
}

WarpingSink::WarpingSink(const MeshMap& map, PathSink& target, double tolerance)
    : map_(map),
      target_(target),
      tolerance_(tolerance),
      startMapped_(map.map(start_)),
      currentMapped_(startMapped_) {}

void WarpingSink::moveTo(const QPointF& p) {
    start_ = current_ = p;
    startMapped_ = currentMapped_ = map_.map(p);
    open_ = true;
    target_.moveTo(startMapped_);
}

void WarpingSink::lineTo(const QPointF& p) {
    bend(line(current_, p));
}

void WarpingSink::curveTo(const QPointF& c1, const QPointF& c2, const QPointF& p) {
    bend({current_, c1, c2, p});
}

void WarpingSink::closePath() {
    // A straight closing side bends like any other; the target's own closing side is then
    // of zero length.
    if (open_ && current_ != start_) {
        bend(line(current_, start_));
    }
    current_ = start_;
    currentMapped_ = startMapped_;
    target_.closePath();
}

void WarpingSink::flush() {
    open_ = false;
    target_.flush();
}

void WarpingSink::bend(const Cubic& source) {
    // Cut where the curve crosses a grid line: the map is smooth only inside a patch.
    const QPointF g0 = map_.gridPosition(source.p0), g1 = map_.gridPosition(source.p1);
    const QPointF g2 = map_.gridPosition(source.p2), g3 = map_.gridPosition(source.p3);
    std::vector<double> cuts{0, 1};
    for (int k = 1; k < map_.mesh().columns(); ++k)
        crossings(g0.x(), g1.x(), g2.x(), g3.x(), k, cuts);
    for (int k = 1; k < map_.mesh().rows(); ++k)
        crossings(g0.y(), g1.y(), g2.y(), g3.y(), k, cuts);
    std::sort(cuts.begin(), cuts.end());

    // Pieces share their end points exactly, so the bent path has no gaps.
    const QPointF end = map_.map(source.p3);
    QPointF from = currentMapped_;
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        const double t0 = cuts[k], t1 = cuts[k + 1];
        if (t1 - t0 < 1e-12)
            continue;
        const MeshMap::GridPoint cell = map_.locate(source.at((t0 + t1) / 2));
        const QPointF to =
            k + 2 == cuts.size() ? end : map_.mapIn(cell.column, cell.row, source.at(t1));
        approximate(source, cell.column, cell.row, t0, t1, from, to, 0);
        from = to;
    }
    current_ = source.p3;
    currentMapped_ = end;
}

void WarpingSink::approximate(const Cubic& source, int column, int row, double t0, double t1,
                              const QPointF& from, const QPointF& to, int depth) {
    // The cubic that starts and ends where the exact image does, with the same speed: its
    // handles are the image's derivatives (chain rule through the patch) over a third.
    const double span = t1 - t0;
    QPointF dx, dy;
    map_.derivativesIn(column, row, source.at(t0), &dx, &dy);
    QPointF d = derivative(source, t0);
    const QPointF c1 = from + (dx * d.x() + dy * d.y()) * (span / 3);
    map_.derivativesIn(column, row, source.at(t1), &dx, &dy);
    d = derivative(source, t1);
    const QPointF c2 = to - (dx * d.x() + dy * d.y()) * (span / 3);
    const Cubic bent{from, c1, c2, to};

    // Measured after the warp: the bent piece against the exact image at the same parameter,
    // which bounds its distance from the exact curve.
    bool close = depth >= kMaxDepth;
    if (!close) {
        close = true;
        for (double s : kSamples) {
            const QPointF exact = map_.mapIn(column, row, source.at(t0 + s * span));
            if (distance(bent.at(s), exact) > tolerance_) {
                close = false;
                break;
            }
        }
    }
    if (close) {
        target_.curveTo(c1, c2, to);
        return;
    }
    const double mid = t0 + span / 2;
    const QPointF middle = map_.mapIn(column, row, source.at(mid));
    approximate(source, column, row, t0, mid, from, middle, depth + 1);
    approximate(source, column, row, mid, t1, middle, to, depth + 1);
}

}  // namespace easel
