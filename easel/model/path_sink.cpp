#include "path_sink.h"

#include <cmath>

namespace easel {

namespace {

bool samePoint(const QPointF& a, const QPointF& b) {
    // Closing sides written by other tools end on the start point up to rounding in their
    // number formatting.
    return std::abs(a.x() - b.x()) <= 1e-9 * (1 + std::abs(a.x())) &&
           std::abs(a.y() - b.y()) <= 1e-9 * (1 + std::abs(a.y()));
}

}  // namespace

bool isSmooth(const QPointF& in, const QPointF& p, const QPointF& out) {
    const QPointF a = in - p;
    const QPointF b = out - p;
    const double la = std::hypot(a.x(), a.y());
    const double lb = std::hypot(b.x(), b.y());
    if (la < 1e-9 || lb < 1e-9)
        return false;
    const double cross = (a.x() * b.y() - a.y() * b.x()) / (la * lb);
    const double dot = (a.x() * b.x() + a.y() * b.y()) / (la * lb);
    return std::abs(cross) < 1e-6 && dot < 0;
}

void AnchorBuilder::ensureStarted() {
    // A drawing command without a moveTo starts at the last subpath's start, as SVG does after
    // a closePath.
    if (!open_) {
        restart();
        current_.anchors.push_back(Anchor{start_, start_, start_, true});
        open_ = true;
    }
}

void AnchorBuilder::moveTo(const QPointF& p) {
    finish();
    start_ = p;
    restart();
    current_.anchors.push_back(Anchor{p, p, p, true});
    open_ = true;
}

void AnchorBuilder::lineTo(const QPointF& p) {
    ensureStarted();
    current_.anchors.push_back(Anchor{p, p, p, true});
}

void AnchorBuilder::curveTo(const QPointF& c1, const QPointF& c2, const QPointF& p) {
    ensureStarted();
    current_.anchors.back().out = c1;
    current_.anchors.push_back(Anchor{p, c2, p, true});
}

void AnchorBuilder::closePath() {
    if (!open_)
        return;
    auto& a = current_.anchors;
    if (a.size() > 1 && samePoint(a.back().p, a.front().p)) {
        a.front().in = a.back().in;
        a.pop_back();
    }
    current_.closed = true;
    finish();
}

void AnchorBuilder::flush() {
    finish();
}

void AnchorBuilder::finish() {
    if (!open_)
        return;
    open_ = false;
    if (current_.anchors.size() < 2)
        return;
    const size_t n = current_.anchors.size();
    for (size_t i = 0; i < n; ++i) {
        Anchor& a = current_.anchors[i];
        const bool end = !current_.closed && (i == 0 || i + 1 == n);
        a.corner = end || !isSmooth(a.in, a.p, a.out);
    }
    // The subpath being built keeps its room for the next; the finished one gets just what it
    // holds, in one allocation (a path of many small shapes keeps thousands).
    Subpath made;
    made.anchors.assign(current_.anchors.begin(), current_.anchors.end());
    made.closed = current_.closed;
    done_.push_back(std::move(made));
}

void AnchorBuilder::restart() {
    current_.anchors.clear();
    if (current_.anchors.capacity() == 0)
        current_.anchors.reserve(16);
    current_.closed = false;
}

void emitSubpath(const Subpath& subpath, PathSink& sink) {
    const auto& a = subpath.anchors;
    if (a.empty())
        return;
    auto side = [&](const Anchor& from, const Anchor& to) {
        if (from.out == from.p && to.in == to.p)
            sink.lineTo(to.p);
        else
            sink.curveTo(from.out, to.in, to.p);
    };
    sink.moveTo(a.front().p);
    for (size_t i = 1; i < a.size(); ++i)
        side(a[i - 1], a[i]);
    if (subpath.closed) {
        // A curved closing side must be drawn explicitly; a straight one is what closePath
        // draws anyway.
        if (!(a.back().out == a.back().p && a.front().in == a.front().p))
            side(a.back(), a.front());
        sink.closePath();
    }
}

}  // namespace easel
