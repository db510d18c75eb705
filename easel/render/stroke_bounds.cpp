#include "stroke_bounds.h"

#include <algorithm>
#include <cmath>

#include "bezier.h"

namespace easel {

namespace {

// Qt's stroker draws round caps and joins and the sides of curves as curves of its own, which
// stray outside the exact stroke by up to about half a percent of the width.
constexpr double kCurveSlack = 1.02;

double length(const QPointF& v) {
    return std::hypot(v.x(), v.y());
}

// A box grown point by point.
class Box {
public:
    void add(const QPointF& p) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return;
        if (empty_) {
            x0_ = x1_ = p.x();
            y0_ = y1_ = p.y();
            empty_ = false;
            return;
        }
        x0_ = std::min(x0_, p.x());
        x1_ = std::max(x1_, p.x());
        y0_ = std::min(y0_, p.y());
        y1_ = std::max(y1_, p.y());
    }
    // `p` grown by `r` every way.
    void add(const QPointF& p, double r) {
        add(p - QPointF(r, r));
        add(p + QPointF(r, r));
    }
    QRectF rect() const { return empty_ ? QRectF() : QRectF(QPointF(x0_, y0_), QPointF(x1_, y1_)); }

private:
    bool empty_ = true;
    double x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
};

struct Segment {
    QPointF p0, c1, c2, p3;
    bool line;
    QPointF startDirection() const {
        for (const QPointF& q : {c1, c2, p3})
            if (q != p0)
                return (q - p0) / length(q - p0);
        return {};
    }
    QPointF endDirection() const {
        for (const QPointF& q : {c2, c1, p0})
            if (q != p3)
                return (p3 - q) / length(p3 - q);
        return {};
    }
};

class StrokeMeasure {
public:
    explicit StrokeMeasure(const StrokeShape& s)
        : s_(s),
          half_(s.width / 2),
          round_(half_ * kCurveSlack),
          limit_(std::max(1.0, s.miterLimit)),
          capReach_(s.cap == Qt::SquareCap  ? half_ * std::sqrt(2.0)
                    : s.cap == Qt::RoundCap ? round_
                                            : 0) {}

    void subpath(const std::vector<Segment>& segments) {
        QPointF previous;  // the direction the last segment with one ended in
        QPointF first;
        for (const Segment& g : segments) {
            body(g);
            const QPointF in = g.startDirection();
            if (in.isNull())
                continue;
            if (first.isNull())
                first = in;
            else
                join(g.p0, previous, in);
            previous = g.endDirection();
        }
        const QPointF start = segments.front().p0, end = segments.back().p3;
        if (first.isNull()) {
            // A path that goes nowhere: a dot at most.
            box_.add(start, std::max(capReach_, round_));
            return;
        }
        if (start == end)
            join(start, previous, first);
        // Closed or not, the ends may carry caps: a conservative reading of which is which.
        cap(start, -first);
        cap(end, previous);
    }
    QRectF rect() const { return box_.rect(); }

private:
    void body(const Segment& g) {
        // Dashes put caps anywhere along the path.
        const double reach = s_.dashed ? std::max(round_, capReach_) : round_;
        if (g.line && !(s_.dashed && capReach_ > 0)) {
            const QPointF d = g.startDirection();
            const QPointF n = QPointF(-d.y(), d.x()) * half_;
            for (const QPointF& p : {g.p0, g.p3}) {
                box_.add(p + n);
                box_.add(p - n);
            }
            return;
        }
        // Inside a curve the body reaches `reach` past the extremes; at its ends no further.
        box_.add(g.p0, reach);
        box_.add(g.p3, reach);
        double t[2];
        const int nx = cubicExtrema(g.p0.x(), g.c1.x(), g.c2.x(), g.p3.x(), t);
        for (int k = 0; k < nx; ++k)
            box_.add(Cubic{g.p0, g.c1, g.c2, g.p3}.at(t[k]), reach);
        const int ny = cubicExtrema(g.p0.y(), g.c1.y(), g.c2.y(), g.p3.y(), t);
        for (int k = 0; k < ny; ++k)
            box_.add(Cubic{g.p0, g.c1, g.c2, g.p3}.at(t[k]), reach);
    }

    // A cap at `p`, the path leaving it in direction `out`.
    void cap(const QPointF& p, const QPointF& out) {
        if (s_.cap == Qt::RoundCap) {
            box_.add(p, round_);
        } else if (s_.cap == Qt::SquareCap) {
            const QPointF n(-out.y() * half_, out.x() * half_);
            box_.add(p + out * half_ + n);
            box_.add(p + out * half_ - n);
        }
    }

    // The join at `p` between a segment ending in direction d0 and one leaving in d1.
    void join(const QPointF& p, const QPointF& d0, const QPointF& d1) {
        if (s_.join == Qt::RoundJoin) {
            box_.add(p, round_);
            return;
        }
        if (s_.join != Qt::MiterJoin && s_.join != Qt::SvgMiterJoin)
            return;  // a bevel stays within the segments' ends
        const double cosine = std::clamp(d0.x() * d1.x() + d0.y() * d1.y(), -1.0, 1.0);
        const double halfCos = std::sqrt((1 + cosine) / 2);  // of half the turn
        const QPointF n = QPointF(-d0.y(), d0.x()) + QPointF(-d1.y(), d1.x());
        if (halfCos > 1e-9 && half_ / halfCos <= limit_ * half_ && length(n) > 1e-12) {
            const QPointF tip = n / length(n) * (half_ / halfCos);
            box_.add(p + tip);
            box_.add(p - tip);
            return;
        }
        // Past the limit: cut to a bevel, or clipped at the limit's length.
        box_.add(p, std::hypot(limit_ * half_, half_));
    }

    StrokeShape s_;
    double half_;
    double round_;  // half the width, and what Qt may add to it along curves
    double limit_;
    double capReach_;
    Box box_;
};

}  // namespace

QRectF strokeBounds(const QPainterPath& path, const StrokeShape& shape) {
    StrokeMeasure measure(shape);
    std::vector<Segment> segments;
    QPointF at;
    auto finish = [&] {
        if (!segments.empty())
            measure.subpath(segments);
        segments.clear();
    };
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        switch (e.type) {
            case QPainterPath::MoveToElement:
                finish();
                at = e;
                break;
            case QPainterPath::LineToElement:
                segments.push_back({at, at, e, e, true});
                at = e;
                break;
            case QPainterPath::CurveToElement:
                if (i + 2 < n) {
                    const QPointF p3 = path.elementAt(i + 2);
                    segments.push_back({at, e, path.elementAt(i + 1), p3, false});
                    at = p3;
                    i += 2;
                }
                break;
            default:
                break;
        }
    }
    finish();
    return measure.rect();
}

}  // namespace easel
