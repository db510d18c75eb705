#pragma once

// Builds a sector's outlines (cut line, bleed, a sleeve's flap and overlap) in the sector's own
// frame, apex at the origin, the middle line up and angles clockwise from it, and places them
// on the page. A flat place (a cylinder's label) has its apex at the origin, upward, so that
// there the builder's frame is the page's. Arcs are cubics of at most a sixteenth of a half
// turn, which stray from their circle by about 1e-9 of the radius.

#include "geometry_types.h"
#include "sector.h"

namespace plugin {

class OutlineBuilder {
public:
    // `place` must outlive the builder.
    explicit OutlineBuilder(const SectorPlace& place) : place_(place) {}

    static Point polar(double radius, double angle);

    void moveTo(const Point& local);
    void lineTo(const Point& local);
    // From the current point, which must lie on the circle of `radius` at angle `from`.
    void arcTo(double radius, double from, double to);
    Outline take() { return std::move(outline_); }

private:
    Point page(const Point& local) const;
    void add(const Point& c1, const Point& c2, const Point& p);

    const SectorPlace& place_;
    Outline outline_;
    Point last_;
};

}  // namespace plugin
