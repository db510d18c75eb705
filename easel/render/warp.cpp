#include "warp.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace easel {
namespace {

// Deep enough for any sane mesh; a piece is never shorter than 2^-24 of its segment.
constexpr int kMaxDepth = 24;
// A curve that needs more chords than this at the tolerance asked is left a curve.
constexpr double kMaxChords = 4096;

// Where the bent piece is compared with the exact map, with the Bernstein weights of the
// bent cubic there. The middle comes first: a piece that is too far off is off most there,
// so a piece to be halved is usually found out at the first look.
struct Sample {
    double s;
    double w[4];
};
constexpr Sample sample(double s) {
    const double u = 1 - s;
    return {s, {u * u * u, 3 * u * u * s, 3 * u * s * s, s * s * s}};
}
constexpr Sample kSamples[] = {sample(0.5),   sample(0.25),  sample(0.75), sample(0.125),
                               sample(0.375), sample(0.625), sample(0.875)};

// Every t in (0, 1) where a(t) = a0 u^3 + 3 a1 u^2 t + 3 a2 u t^2 + a3 t^3 (u = 1 - t) crosses
// `level`, added to `out`.
template <typename Out>
void crossings(double a0, double a1, double a2, double a3, double level, Out& out) {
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
    double cuts[4] = {0};
    int n = 1;
    if (std::fabs(A) > 1e-12) {
        const double disc = B * B - 4 * A * C;
        if (disc >= 0) {
            const double r = std::sqrt(disc);
            for (double t : {(-B - r) / (2 * A), (-B + r) / (2 * A)})
                if (t > 0 && t < 1)
                    cuts[n++] = t;
        }
    } else if (std::fabs(B) > 1e-12) {
        const double t = -C / B;
        if (t > 0 && t < 1)
            cuts[n++] = t;
    }
    cuts[n++] = 1;
    std::sort(cuts, cuts + n);
    for (int k = 0; k + 1 < n; ++k) {
        double lo = cuts[k], hi = cuts[k + 1];
        double flo = f(lo), fhi = f(hi);
        if ((flo > 0) == (fhi > 0) || flo == 0)
            continue;
        // Newton's steps inside the bracket, halving it where a step would leave it: a few
        // steps where halving alone takes some forty.
        double t = lo + (hi - lo) * flo / (flo - fhi);
        for (int i = 0; i < 60; ++i) {
            const double ft = f(t);
            if (ft == 0)
                break;
            if ((ft > 0) == (flo > 0)) {
                lo = t;
                flo = ft;
            } else {
                hi = t;
            }
            double next = t - ft / ((A * t + B) * t + C);
            if (!(next > lo && next < hi))
                next = (lo + hi) / 2;
            const bool done = std::fabs(next - t) <= 1e-13 || hi - lo <= 1e-13;
            t = next;
            if (done)
                break;
        }
        if (t > 1e-12 && t < 1 - 1e-12)
            out.add(t);
    }
}

// The parameters a segment is cut at. A segment crosses few grid lines, so they stay on the
// stack unless one winds across many.
class Cuts {
public:
    void add(double t) {
        if (n_ == kInline)
            more_.assign(inline_, inline_ + kInline);
        if (n_ >= kInline)
            more_.push_back(t);
        else
            inline_[n_] = t;
        ++n_;
    }
    double* begin() { return n_ > kInline ? more_.data() : inline_; }
    double* end() { return begin() + n_; }
    size_t size() const { return n_; }

private:
    static constexpr size_t kInline = 16;
    double inline_[kInline];
    size_t n_ = 0;
    std::vector<double> more_;
};

// Adds where one coordinate of a segment on the grid (its control values) crosses the inner
// grid lines 1 .. lines - 1; only the lines between its smallest and largest control value
// can be crossed at all.
void gridCrossings(double a0, double a1, double a2, double a3, int lines, Cuts& cuts) {
    const double lo = std::max(1.0, std::ceil(std::min({a0, a1, a2, a3})));
    const double hi = std::min(lines - 1.0, std::floor(std::max({a0, a1, a2, a3})));
    for (double k = lo; k <= hi; ++k)
        crossings(a0, a1, a2, a3, k, cuts);
}

// The power-basis coefficients of a cubic: p(t) = ((k3 t + k2) t + k1) t + k0.
void powerBasis(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3,
                QPointF k[4]) {
    k[0] = p0;
    k[1] = (p1 - p0) * 3;
    k[2] = (p0 - p1 * 2 + p2) * 3;
    k[3] = p3 - p0 + (p1 - p2) * 3;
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
    for (int row = 0; row < mesh.rows(); ++row) {
        for (int column = 0; column < mesh.columns(); ++column) {
            // The Coons patch c0 (1 - t) + c1 t + d0 (1 - s) + d1 s - bilinear(corners),
            // multiplied out into powers of s and t.
            const Cubic c0 = mesh.sideU(column, row), c1 = mesh.sideU(column, row + 1);
            const Cubic d0 = mesh.sideV(column, row), d1 = mesh.sideV(column + 1, row);
            QPointF k0[4], k1[4], m0[4], m1[4];
            powerBasis(c0.p0, c0.p1, c0.p2, c0.p3, k0);
            powerBasis(c1.p0, c1.p1, c1.p2, c1.p3, k1);
            powerBasis(d0.p0, d0.p1, d0.p2, d0.p3, m0);
            powerBasis(d1.p0, d1.p1, d1.p2, d1.p3, m1);
            const QPointF p00 = c0.p0, p10 = c0.p3, p01 = c1.p0, p11 = c1.p3;
            Patch p;
            for (int k = 0; k < 4; ++k) {
                p.a[k] = k0[k];
                p.b[k] = k1[k] - k0[k];
            }
            p.a[0] += m0[0] - p00;
            p.a[1] += (m1[0] - m0[0]) - (p10 - p00);
            p.b[0] += m0[1] - (p01 - p00);
            p.b[1] += (m1[1] - m0[1]) - (p11 - p10 - p01 + p00);
            p.c[0] = m0[2];
            p.c[1] = m0[3];
            p.e[0] = m1[2] - m0[2];
            p.e[1] = m1[3] - m0[3];
            patches_.push_back(p);
        }
    }
}

MeshMap::GridPoint MeshMap::locateGrid(const QPointF& g) const {
    const int column = std::clamp(static_cast<int>(std::floor(g.x())), 0, mesh_.columns() - 1);
    const int row = std::clamp(static_cast<int>(std::floor(g.y())), 0, mesh_.rows() - 1);
    return {column, row, g.x() - column, g.y() - row};
}

void MeshMap::derivativesIn(int column, int row, const QPointF& p, QPointF* dx, QPointF* dy) const {
    const QPointF g = gridPosition(p);
    QPointF ds, dt;
    patch(column, row).at(g.x() - column, g.y() - row, &ds, &dt);
    *dx = ds * uPerX_;
    *dy = dt * vPerY_;
}

// A run of a segment inside one patch: the segment on the grid as a polynomial, so that its
// image at a parameter is a few multiply-adds.
struct WarpingSink::Piece {
    const MeshMap::Patch* patch;
    QPointF corner;  // the patch's (column, row) on the grid
    QPointF k[4];

    QPointF grid(double t) const { return ((k[3] * t + k[2]) * t + k[1]) * t + k[0]; }
    QPointF image(double t) const {
        const QPointF g = grid(t) - corner;
        return patch->at(g.x(), g.y());
    }
    // The image and its derivative by the segment's parameter (the chain rule through the
    // patch).
    QPointF image(double t, QPointF* speed) const {
        const QPointF g = grid(t) - corner;
        const QPointF dg = (k[3] * (3 * t) + k[2] * 2) * t + k[1];
        QPointF ds, dt;
        const QPointF p = patch->at(g.x(), g.y(), &ds, &dt);
        *speed = ds * dg.x() + dt * dg.y();
        return p;
    }
};

WarpingSink::WarpingSink(const MeshMap& map, PathSink& target, double tolerance)
    : map_(map),
      target_(target),
      toleranceSquared_(tolerance * tolerance),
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
    Cuts cuts;
    cuts.add(0);
    cuts.add(1);
    gridCrossings(g0.x(), g1.x(), g2.x(), g3.x(), map_.mesh().columns(), cuts);
    gridCrossings(g0.y(), g1.y(), g2.y(), g3.y(), map_.mesh().rows(), cuts);
    if (cuts.size() > 2)
        std::sort(cuts.begin(), cuts.end());

    Piece piece;
    powerBasis(g0, g1, g2, g3, piece.k);
    // Pieces share their end points exactly, so the bent path has no gaps.
    const QPointF end = map_.map(source.p3);
    QPointF from = currentMapped_;
    const double* t = cuts.begin();
    const size_t n = cuts.size();
    for (size_t k = 0; k + 1 < n; ++k) {
        const double t0 = t[k], t1 = t[k + 1];
        if (t1 - t0 < 1e-12)
            continue;
        const MeshMap::GridPoint cell = map_.locateGrid(piece.grid((t0 + t1) / 2));
        piece.patch = &map_.patch(cell.column, cell.row);
        piece.corner = QPointF(cell.column, cell.row);
        QPointF fromSpeed, toSpeed;
        piece.image(t0, &fromSpeed);
        QPointF to = piece.image(t1, &toSpeed);
        if (k + 2 == n)
            to = end;
        approximate(piece, t0, t1, from, fromSpeed, to, toSpeed, 0);
        from = to;
    }
    current_ = source.p3;
    currentMapped_ = end;
}

void WarpingSink::approximate(const Piece& piece, double t0, double t1, const QPointF& from,
                              const QPointF& fromSpeed, const QPointF& to, const QPointF& toSpeed,
                              int depth) {
    // The cubic that starts and ends where the exact image does, with the same speed: its
    // handles are the image's derivatives over a third.
    const double span = t1 - t0;
    const QPointF c1 = from + fromSpeed * (span / 3);
    const QPointF c2 = to - toSpeed * (span / 3);

    // Measured after the warp: the bent piece against the exact image at the same parameter,
    // which bounds its distance from the exact curve.
    if (depth < kMaxDepth) {
        for (const Sample& k : kSamples) {
            const QPointF bent = from * k.w[0] + c1 * k.w[1] + c2 * k.w[2] + to * k.w[3];
            const QPointF off = bent - piece.image(t0 + k.s * span);
            if (off.x() * off.x() + off.y() * off.y() > toleranceSquared_) {
                const double mid = t0 + span / 2;
                QPointF midSpeed;
                const QPointF middle = piece.image(mid, &midSpeed);
                approximate(piece, t0, mid, from, fromSpeed, middle, midSpeed, depth + 1);
                approximate(piece, mid, t1, middle, midSpeed, to, toSpeed, depth + 1);
                return;
            }
        }
    }
    target_.curveTo(c1, c2, to);
}

void FlatteningSink::curveTo(const QPointF& c1, const QPointF& c2, const QPointF& p) {
    // Chords of n equal steps of the parameter stay within 3/4 L / n^2 of a cubic whose
    // control points' second differences are at most L long (Wang).
    const QPointF& p0 = current_;
    const QPointF a = p0 - c1 * 2 + c2, b = c1 - c2 * 2 + p;
    const double L = std::sqrt(std::max(QPointF::dotProduct(a, a), QPointF::dotProduct(b, b)));
    const double steps = std::ceil(std::sqrt(0.75 * L / tolerance_));
    // A curve too long or too bent for a sane number of chords is passed on whole.
    if (!(steps <= kMaxChords)) {
        current_ = p;
        target_.curveTo(c1, c2, p);
        return;
    }
    const int n = std::max(1, static_cast<int>(steps));
    QPointF k[4];
    powerBasis(p0, c1, c2, p, k);
    for (int i = 1; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        target_.lineTo(((k[3] * t + k[2]) * t + k[1]) * t + k[0]);
    }
    // The curve's own end, so that what follows starts where it should.
    target_.lineTo(p);
    current_ = p;
}

}  // namespace easel
