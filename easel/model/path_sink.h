#pragma once

// One shape for passing paths around: the SVG reader and writer, the envelope warp and the
// renderer all produce or consume paths through a PathSink, so that any producer can feed any
// consumer (read SVG -> warp -> render) without building intermediate copies.
//
// A path is a sequence of subpaths. Each subpath begins with moveTo, continues with lineTo and
// curveTo (cubic Beziers only: producers turn quadratics and arcs into cubics), and ends
// either with closePath or with the next moveTo / flush. flush ends the last subpath; a sink
// may buffer until then. Points are in the coordinates the producer and consumer agreed on
// (document points, y up, unless stated). Sinks are used from one thread at a time.

#include <QPointF>
#include <QTransform>

#include <utility>
#include <vector>

namespace easel {

class PathSink {
public:
    virtual ~PathSink() = default;
    virtual void moveTo(const QPointF& p) = 0;
    virtual void lineTo(const QPointF& p) = 0;
    virtual void curveTo(const QPointF& c1, const QPointF& c2, const QPointF& p) = 0;
    // Closes the current subpath with a straight side back to its start, if they differ.
    virtual void closePath() = 0;
    // Ends the path; the sink is complete after this.
    virtual void flush() {}
};

// Passes every point through an affine map (curves stay exact under affine maps).
class TransformingSink : public PathSink {
public:
    TransformingSink(const QTransform& transform, PathSink& target)
        : transform_(transform), target_(target) {}

    void moveTo(const QPointF& p) override { target_.moveTo(transform_.map(p)); }
    void lineTo(const QPointF& p) override { target_.lineTo(transform_.map(p)); }
    void curveTo(const QPointF& c1, const QPointF& c2, const QPointF& p) override {
        target_.curveTo(transform_.map(c1), transform_.map(c2), transform_.map(p));
    }
    void closePath() override { target_.closePath(); }
    void flush() override { target_.flush(); }

private:
    QTransform transform_;
    PathSink& target_;
};

// One anchor of a path as the document keeps it: the point, the handle of the curve arriving
// at it and of the curve leaving it (a handle equal to the point is a straight side), and
// whether it is a corner rather than a smooth point.
struct Anchor {
    QPointF p;
    QPointF in;
    QPointF out;
    bool corner = true;

    friend bool operator==(const Anchor& a, const Anchor& b) {
        return a.p == b.p && a.in == b.in && a.out == b.out && a.corner == b.corner;
    }
    friend bool operator!=(const Anchor& a, const Anchor& b) { return !(a == b); }
};

struct Subpath {
    std::vector<Anchor> anchors;
    bool closed = false;
};

// Collects what it is fed into subpaths of anchors. A subpath with fewer than two anchors
// draws nothing and is dropped. A closing side that ends on the start point is folded into
// the start anchor. Corner flags are set from the handles: an anchor is smooth when both
// handles are present and point in opposite directions.
class AnchorBuilder : public PathSink {
public:
    void moveTo(const QPointF& p) override;
    void lineTo(const QPointF& p) override;
    void curveTo(const QPointF& c1, const QPointF& c2, const QPointF& p) override;
    void closePath() override;
    void flush() override;

    // Complete after flush. After take() the builder may build the next path.
    const std::vector<Subpath>& subpaths() const { return done_; }
    std::vector<Subpath> take() { return std::exchange(done_, {}); }

private:
    void finish();
    void ensureStarted();
    void restart();

    std::vector<Subpath> done_;
    Subpath current_;
    QPointF start_;
    bool open_ = false;
};

// Feeds one subpath to a sink, without flush.
void emitSubpath(const Subpath& subpath, PathSink& sink);

// Whether an anchor with these handles is smooth (both handles present and opposite).
bool isSmooth(const QPointF& in, const QPointF& p, const QPointF& out);

}  // namespace easel
