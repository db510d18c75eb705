#include "gradient_brush.h"

#include <algorithm>

namespace easel {

namespace {

QGradientStops gradientStops(const Gradient& g, double opacity) {
    QGradientStops stops;
    double last = -1;
    for (const GradientStop& st : g.stops) {
        // Qt keeps one colour per offset; a hard edge (two stops at one offset) keeps both a
        // hair apart.
        double at = std::clamp(st.offset, 0.0, 1.0);
        if (at <= last)
            at = last + 1e-6;
        if (at > 1) {
            // No room past the end: the stop before moves in, so that the last stop's colour is
            // the one padded beyond the end (or it gives way when there is no room either).
            const double before = stops.size() > 1 ? stops[stops.size() - 2].first : -1;
            if (before < 1 - 1e-6)
                stops.back().first = 1 - 1e-6;
            else
                stops.pop_back();
            at = 1;
        }
        QColor c = st.color;
        c.setAlphaF(std::clamp(c.alphaF() * opacity, 0.0, 1.0));
        stops.push_back({at, c});
        last = at;
    }
    return stops;
}

}  // namespace

QBrush gradientBrush(const Gradient& g, double opacity) {
    static constexpr QGradient::Spread kSpreads[] = {QGradient::PadSpread, QGradient::ReflectSpread,
                                                     QGradient::RepeatSpread};
    QGradient q;
    if (g.kind == Gradient::Linear)
        q = QLinearGradient(g.start, g.end);
    else
        q = QRadialGradient(g.start, g.radius, g.end, g.focalRadius);
    q.setSpread(kSpreads[std::clamp<int>(g.spread, 0, 2)]);
    const QGradientStops stops = gradientStops(g, opacity);
    if (stops.size() == 1)
        return QBrush(stops.front().second);
    q.setStops(stops);
    QBrush brush(q);
    brush.setTransform(g.toDocument);
    return brush;
}

}  // namespace easel
