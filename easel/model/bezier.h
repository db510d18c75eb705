#pragma once

// Cubic Bezier helpers shared by the document, the mesh and the SVG code.

#include <QPointF>

#include <utility>

#include "geometry_types.h"
#include "path_sink.h"

namespace easel {

using plugin::Rect;

struct Cubic {
    QPointF p0;
    QPointF p1;
    QPointF p2;
    QPointF p3;

    // Inline: bending and measuring evaluate curves in their innermost loops.
    QPointF at(double t) const {
        const QPointF a = p0 + (p1 - p0) * t, b = p1 + (p2 - p1) * t, c = p2 + (p3 - p2) * t;
        const QPointF d = a + (b - a) * t, e = b + (c - b) * t;
        return d + (e - d) * t;
    }
    // De Casteljau subdivision at t: the two halves meet at at(t) and trace the same curve.
    std::pair<Cubic, Cubic> split(double t) const;
    // The tight extent of the curve (not of its control polygon).
    Rect bounds() const;
};

QPointF lerp(const QPointF& a, const QPointF& b, double t);

// The parameters in (0, 1) where one coordinate of a cubic (its values a0..a3 at the four
// control points) has a zero derivative, in `out`; returns how many (0 to 2).
int cubicExtrema(double a0, double a1, double a2, double a3, double out[2]);

// Grows r to include s; `empty` says whether r holds nothing yet and is cleared.
void unite(Rect& r, bool& empty, const Rect& s);
void unite(Rect& r, bool& empty, const QPointF& p);

// The tight extent of a subpath's curves.
Rect subpathBounds(const Subpath& subpath);

// Feeds an elliptical arc in SVG's endpoint form to `sink` as cubics (at most a quarter turn
// each), starting at `from`, which the sink's current point must be. Degenerate radii give a
// straight line, as SVG asks.
void arcTo(PathSink& sink, const QPointF& from, double rx, double ry, double xAxisRotationDeg,
           bool largeArc, bool sweep, const QPointF& to);

}  // namespace easel
