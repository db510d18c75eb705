#include "sector.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "modifiers.h"
#include "outline_builder.h"

namespace plugin {
namespace {

// A flat place has its apex at the origin, upward: the builder's frame is the page's.
Outline rectangleOutline(const SectorPlace& place, double offset) {
    const Rect& r = place.label;
    const double x0 = r.x0 - offset, y0 = r.y0 - offset, x1 = r.x1 + offset, y1 = r.y1 + offset;
    OutlineBuilder b(place);
    b.moveTo({x0, y1});
    for (const Point& to : {Point{x1, y1}, Point{x1, y0}, Point{x0, y0}, Point{x0, y1}})
        b.lineTo(to);
    return b.take();
}

}  // namespace

bool laidOutFlat(const ConeParams& params) {
    return std::fabs(params.diameterTop - params.diameterBottom) < kFlatTolerance;
}

double slantHeightFor(double verticalHeight, double diameterTop, double diameterBottom) {
    return std::hypot(verticalHeight, (diameterTop - diameterBottom) / 2);
}

double verticalHeightFor(double slantHeight, double diameterTop, double diameterBottom) {
    const double c = (diameterTop - diameterBottom) / 2;
    return std::sqrt(std::max(0.0, slantHeight * slantHeight - c * c));
}

SectorFigures sectorFigures(double W, double H, const ConeParams& params) {
    ConeCheck check;
    checkCone(W, H, params, check);

    SectorFigures f;
    f.circumference = check.circumference;
    f.overlaps = check.overlaps;
    f.overlap = check.overlaps ? W - check.circumference : 0;
    f.slantHeight = H;
    f.verticalHeight = verticalHeightFor(H, params.diameterTop, params.diameterBottom);
    f.flat = laidOutFlat(params);
    if (f.flat) {
        f.chord = W;
        f.boxWidth = W;
        f.boxHeight = H;
        return f;
    }

    const SectorPlace place = placeSector(params, Rect{0, 0, W, H});
    f.angle = place.angle;
    f.outerRadius = place.outerRadius;
    f.innerRadius = place.innerRadius;
    f.chord = 2 * f.outerRadius * std::sin(f.angle / 2);
    const Rect box = sectorBounds(place);
    f.boxWidth = box.width();
    f.boxHeight = box.height();
    return f;
}

Rect sectorBounds(const SectorPlace& place) {
    if (place.flat)
        return place.label.normalised();
    // The four corners, and the outer arc wherever it turns through an axis direction.
    const double half = place.angle / 2;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool first = true;
    auto take = [&](double radius, double a) {
        const Point p = OutlineBuilder::polar(radius, a);
        x0 = first ? p.x : std::min(x0, p.x);
        x1 = first ? p.x : std::max(x1, p.x);
        y0 = first ? p.y : std::min(y0, p.y);
        y1 = first ? p.y : std::max(y1, p.y);
        first = false;
    };
    for (double sign : {-1.0, 1.0}) {
        take(place.innerRadius, sign * half);
        take(place.outerRadius, sign * half);
    }
    for (double a : {0.0, kPi / 2, -kPi / 2, kPi, -kPi})
        if (std::fabs(a) <= half)
            take(place.outerRadius, a);
    const Point& o = place.apex;
    if (place.downward)
        return {o.x + x0, o.y - y1, o.x + x1, o.y - y0};
    return {o.x + x0, o.y + y0, o.x + x1, o.y + y1};
}

SectorPlace placeSector(const ConeParams& params, const Rect& R) {
    SectorPlace place;
    place.label = R;
    if (laidOutFlat(params)) {
        place.flat = true;
        return place;
    }
    // The modifier's own apex and radii: the outline lies where the mesh puts the label.
    const CurveModifier m(params, 1, 1, R, R);
    place.apex = {m.cx, m.apexY};
    place.innerRadius = std::min(std::fabs(m.Rt), std::fabs(m.Rb));
    place.outerRadius = std::max(std::fabs(m.Rt), std::fabs(m.Rb));
    place.angle = m.theta;
    place.downward = m.flip;
    return place;
}

Outline sectorOutline(const SectorPlace& place, double offset) {
    if (place.flat)
        return rectangleOutline(place, offset);

    const double L = offset;
    const double left = -place.angle / 2, right = place.angle / 2;
    // A point on an edge line moved out by L, where it meets the circle of `radius`: its
    // angle lies beyond the edge's by atan(L / distance along the edge).
    auto spread = [&](double radius) { return std::atan2(L, std::sqrt(radius * radius - L * L)); };

    OutlineBuilder b(place);
    const double outer = place.outerRadius + L;
    const double outerSpread = spread(outer);
    b.moveTo(OutlineBuilder::polar(outer, left - outerSpread));
    b.arcTo(outer, left - outerSpread, right + outerSpread);

    const double inner = place.innerRadius - L;
    if (inner > L) {
        const double innerSpread = spread(inner);
        b.lineTo(OutlineBuilder::polar(inner, right + innerSpread));
        b.arcTo(inner, right + innerSpread, left - innerSpread);
    } else {
        // The inner arc has shrunk to nothing between the moved edges: they meet behind the
        // apex, on the middle line.
        b.lineTo({0, -L / std::sin(place.angle / 2)});
    }
    b.lineTo(OutlineBuilder::polar(outer, left - outerSpread));
    return b.take();
}

}  // namespace plugin
