#pragma once

// A path sink that keeps what it is fed, as subpaths of cubics, so that tests can sample the
// curves a producer (the SVG reader, the warp) made.

#include <QPointF>

#include <vector>

#include "bezier.h"
#include "path_sink.h"

namespace tessaly::test {

struct RecordedSubpath {
    QPointF start;
    std::vector<easel::Cubic> pieces;  // lines are kept as cubics with handles on the line
    bool closed = false;

    QPointF end() const { return pieces.empty() ? start : pieces.back().p3; }
};

class RecordingSink : public easel::PathSink {
public:
    void moveTo(const QPointF& p) override {
        subpaths.push_back({p, {}, false});
        current_ = p;
    }
    void lineTo(const QPointF& p) override {
        subpaths.back().pieces.push_back(
            {current_, current_ + (p - current_) / 3.0, p - (p - current_) / 3.0, p});
        current_ = p;
    }
    void curveTo(const QPointF& c1, const QPointF& c2, const QPointF& p) override {
        subpaths.back().pieces.push_back({current_, c1, c2, p});
        current_ = p;
    }
    void closePath() override {
        subpaths.back().closed = true;
        current_ = subpaths.back().start;
    }

    // Every piece sampled at `perPiece` + 1 evenly spaced parameters.
    template <typename F>
    void sample(int perPiece, F f) const {
        for (const RecordedSubpath& s : subpaths)
            for (const easel::Cubic& c : s.pieces)
                for (int k = 0; k <= perPiece; ++k)
                    f(c.at(static_cast<double>(k) / perPiece));
    }

    std::vector<RecordedSubpath> subpaths;

private:
    QPointF current_;
};

}  // namespace tessaly::test
