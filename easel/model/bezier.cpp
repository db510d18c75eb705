/*
 * Geometry on cubic Bezier curves: evaluation, de Casteljau subdivision, tight bounds, and the
 * conversion of SVG elliptical arcs into cubics fed to a PathSink. Bounds start from a curve's two
 * end points and widen only at the parameters where one coordinate's derivative vanishes, which
 * cubicExtrema finds by solving a quadratic. subpathBounds merges the bounds of consecutive anchor
 * pairs through unite, whose `empty` flag stands in for an initial rectangle. arcTo first finds
 * the ellipse's centre from the end points, then emits cubics of at most a quarter turn.
 */
#include "bezier.h"

#include <algorithm>
#include <cmath>

namespace easel {

QPointF lerp(const QPointF& a, const QPointF& b, double t) {
    return a + (b - a) * t;
}

// Each level interpolates the previous one at t. For x values 0, 1, 2, 3 and t = 0.5 this gives a
// = 0.5, b = 1.5, c = 2.5, then d = 1, e = 2 and m = 1.5, so the halves are {0, 0.5, 1, 1.5} and
// {1.5, 2, 2.5, 3}.
std::pair<Cubic, Cubic> Cubic::split(double t) const {
    const QPointF a = lerp(p0, p1, t), b = lerp(p1, p2, t), c = lerp(p2, p3, t);
    const QPointF d = lerp(a, b, t), e = lerp(b, c, t);
    const QPointF m = lerp(d, e, t);
    return {Cubic{p0, a, d, m}, Cubic{m, e, c, p3}};
}

// The coefficients come from expanding the Bernstein derivative (a1-a0)(1-t)^2 + 2(a2-a1)(1-t)t +
// (a3-a2)t^2. Roots at exactly 0 or 1 are dropped because the end points are already counted by
// the caller.
int cubicExtrema(double a0, double a1, double a2, double a3, double out[2]) {
    // Derivative / 3 = A t^2 + B t + C.
    const double A = -a0 + 3 * a1 - 3 * a2 + a3;
    const double B = 2 * (a0 - 2 * a1 + a2);
    const double C = a1 - a0;
    int n = 0;
    auto keep = [&](double t) {
        if (t > 0 && t < 1)
            out[n++] = t;
    };
    // If all three coefficients are zero, the coordinate is constant and has no extremum.
    const double scale = std::max({std::abs(A), std::abs(B), std::abs(C)});
    if (scale == 0)
        return 0;
    // When A is negligible next to the other coefficients, the derivative is linear. For values 0,
    // 1, 1, 0 we get A = 0, B = -2 and C = 1, so the one extremum lies at t = 0.5.
    if (std::abs(A) <= 1e-12 * scale) {
        if (B != 0)
            keep(-C / B);
        return n;
    }
    const double disc = B * B - 4 * A * C;
    if (disc < 0)
        return 0;
    const double s = std::sqrt(disc);
    keep((-B + s) / (2 * A));
    keep((-B - s) / (2 * A));
    return n;
}

// The rectangle starts as the box of the two end points. Each interior extremum, on each axis, can
// only push that axis outward.
Rect Cubic::bounds() const {
    Rect r{std::min(p0.x(), p3.x()), std::min(p0.y(), p3.y()), std::max(p0.x(), p3.x()),
           std::max(p0.y(), p3.y())};
    double ts[2];
    int n = cubicExtrema(p0.x(), p1.x(), p2.x(), p3.x(), ts);
    for (int k = 0; k < n; ++k) {
        const double x = at(ts[k]).x();
        r.x0 = std::min(r.x0, x);
        r.x1 = std::max(r.x1, x);
    }
    n = cubicExtrema(p0.y(), p1.y(), p2.y(), p3.y(), ts);
    for (int k = 0; k < n; ++k) {
        const double y = at(ts[k]).y();
        r.y0 = std::min(r.y0, y);
        r.y1 = std::max(r.y1, y);
    }
    return r;
}

// The first rectangle replaces r outright, so r's initial contents never leak into the result.
void unite(Rect& r, bool& empty, const Rect& s) {
    if (empty) {
        r = s;
        empty = false;
        return;
    }
    r.x0 = std::min(r.x0, s.x0);
    r.y0 = std::min(r.y0, s.y0);
    r.x1 = std::max(r.x1, s.x1);
    r.y1 = std::max(r.y1, s.y1);
}

void unite(Rect& r, bool& empty, const QPointF& p) {
    unite(r, empty, Rect{p.x(), p.y(), p.x(), p.y()});
}

// Each anchor pair forms the cubic p, out, next.in, next.p. A single anchor counts as a point.
// With no anchors, r stays default-constructed.
Rect subpathBounds(const Subpath& subpath) {
    Rect r;
    bool empty = true;
    const auto& a = subpath.anchors;
    if (a.size() == 1)
        unite(r, empty, a[0].p);
    for (size_t i = 0; i + 1 < a.size(); ++i)
        unite(r, empty, Cubic{a[i].p, a[i].out, a[i + 1].in, a[i + 1].p}.bounds());
    if (subpath.closed && a.size() > 1)
        unite(r, empty, Cubic{a.back().p, a.back().out, a.front().in, a.front().p}.bounds());
    return r;
}

void arcTo(PathSink& sink, const QPointF& from, double rx, double ry, double xAxisRotationDeg,
           bool largeArc, bool sweep, const QPointF& to) {
    // Equal end points draw nothing, as SVG specifies.
    if (from == to)
        return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0) {
        sink.lineTo(to);
        return;
    }
    // Endpoint to centre parameterisation, with out-of-range radii scaled up.
    const double phi = xAxisRotationDeg * M_PI / 180.0;
    const double cphi = std::cos(phi), sphi = std::sin(phi);
    const double dx2 = (from.x() - to.x()) / 2, dy2 = (from.y() - to.y()) / 2;
    const double x1p = cphi * dx2 + sphi * dy2;
    const double y1p = -sphi * dx2 + cphi * dy2;
    // lambda > 1 means the radii cannot span the chord, so they grow just enough to do so. From
    // (0,0) to (4,0) with rx = ry = 1, x1p = -2 and lambda = 4, so both radii become 2, num
    // becomes 0, and the centre lands at the midpoint (2,0).
    const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    if (lambda > 1) {
        const double s = std::sqrt(lambda);
        rx *= s;
        ry *= s;
    }
    const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    // Clamping to 0 absorbs rounding that could make num slightly negative after the radii are
    // scaled.
    double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    // This picks which of the two possible centres gives the requested large-arc and sweep
    // combination.
    if (largeArc == sweep)
        coef = -coef;
    const double cxp = coef * rx * y1p / ry;
    const double cyp = -coef * ry * x1p / rx;
    const double cx = cphi * cxp - sphi * cyp + (from.x() + to.x()) / 2;
    const double cy = sphi * cxp + cphi * cyp + (from.y() + to.y()) / 2;

    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    // The angles are measured on the unit circle, after dividing by the radii. theta1 is the start
    // angle and delta is the angle swept to the far end.
    const double theta1 = angle(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
    double delta = angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
    // Radii so large that their squares overflow leave no centre to turn about.
    if (!std::isfinite(delta) || !std::isfinite(theta1) || !std::isfinite(cx) ||
        !std::isfinite(cy)) {
        sink.lineTo(to);
        return;
    }
    // With sweep set the angle must increase, and with sweep clear it must decrease, so delta
    // wraps by a full turn when its sign disagrees.
    if (!sweep && delta > 0)
        delta -= 2 * M_PI;
    else if (sweep && delta < 0)
        delta += 2 * M_PI;

    // The 1e-9 keeps an exact quarter turn in one segment rather than two. A delta of pi gives 2
    // segments of pi/2.
    const int segments =
        std::max(1, static_cast<int>(std::ceil(std::abs(delta) / (M_PI / 2) - 1e-9)));
    const double step = delta / segments;
    // This is the standard handle factor for a circular arc of angle `step`, about 0.5523 for a
    // quarter turn. Scaling the ellipse's tangent by it gives each handle.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto point = [&](double t) {
        const double x = rx * std::cos(t), y = ry * std::sin(t);
        return QPointF(cphi * x - sphi * y + cx, sphi * x + cphi * y + cy);
    };
    auto derivative = [&](double t) {
        const double x = -rx * std::sin(t), y = ry * std::cos(t);
        return QPointF(cphi * x - sphi * y, sphi * x + cphi * y);
    };
    double t = theta1;
    QPointF p = from;
    for (int i = 0; i < segments; ++i) {
        const double t2 = t + step;
        // The last end is the given end point exactly, not a recomputed one.
        const QPointF q = i + 1 == segments ? to : point(t2);
        sink.curveTo(p + derivative(t) * k, q - derivative(t2) * k, q);
        p = q;
        t = t2;
    }
}

}  // namespace easel
