#pragma once

#include "exception.h"
#include "messages.pb.h"

namespace plugin {

// The three fields of a parameters request, in points.
struct ConeParams {
    double diameterTop = 0;                      // at the label's top edge
    double diameterBottom = 0;                   // at the label's bottom edge
    fxpipe::eAlignment alignment = fxpipe::Top;  // the edge the label's width is fitted to
};

struct ConeCheck {
    bool flat = false;         // the radii are so close that the label is a plain rectangle
    bool overlaps = false;     // the wrapped label is longer than its circle
    double circumference = 0;  // of the circle the label's width is fitted to, in points
};

// The tolerance below which two radii make a cylinder.
constexpr double kFlatTolerance = 0.01;
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// How far the ends of a wrapped label may run past each other, along the fitted circle, and
// still be taken to meet edge to edge: 0.001 mm. A label made exactly to measure (as wide as
// the circumference, as a cup template draws it) comes out a hair's breadth over or under
// after its width has been through the document and back.
constexpr double kOverlapTolerance = 0.001 / 25.4 * 72;

// Whether a label `W` points wide, wrapped on a circle of `circumference` points, overlaps
// itself: it is longer than the circle by more than kOverlapTolerance. On a cone the label's
// angle, measured round the cone's axis, is more than 360 degrees by that much on the fitted
// arc. The one test of overlapping for the plug-in, Easel's print steps and the label window.
bool wrapOverlaps(double W, double circumference);

// The radius the label's width is laid along: |Rt|, |Rt + Rb| / 2 or |Rb| for the top, middle
// and bottom alignment; 0 for any other value.
double fittedRadius(fxpipe::eAlignment alignment, double Rt, double Rb);

// Decides whether a label of width W and height H (points) can be wrapped on the cone of
// `params`, and fills `result`. Throws Exception(PARM, ...) for diameters that are not finite,
// not greater than 0 or larger than fxpipe::kMaxDiameter (100 m), for a radius difference larger
// than H and for a sector wider than a full turn. When it throws, `result` keeps what was set
// before the failing step.
void checkCone(double W, double H, const ConeParams& params, ConeCheck& result);

}  // namespace plugin
