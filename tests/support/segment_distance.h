#pragma once

// How far a point lies from a straight segment: what geometry tests measure outlines with,
// kept apart from the code under test so that a fault there cannot hide in the measure.

#include <QPointF>

#include <algorithm>
#include <cmath>

namespace tessaly::test {

inline double pointToSegment(const QPointF& p, const QPointF& a, const QPointF& b) {
    const QPointF ab = b - a;
    const double l = QPointF::dotProduct(ab, ab);
    const double t = l > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / l, 0.0, 1.0) : 0;
    const QPointF d = p - a - t * ab;
    return std::hypot(d.x(), d.y());
}

}  // namespace tessaly::test
