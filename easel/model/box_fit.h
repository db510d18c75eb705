#pragma once

// SVG's preserveAspectRatio ("[defer] <align> [meet|slice]"), read once for every place that
// fits a box into another: the root's view box into the page, nested viewports and symbols,
// and pictures into their frames.

#include <QString>

namespace easel {

struct BoxFit {
    bool none = false;  // stretched to fill, each axis on its own
    // Where the fitted box sits in the room left over: 0 at the start (xMin / YMin), 0.5 in
    // the middle, 1 at the end.
    double x = 0.5;
    double y = 0.5;
    bool slice = false;  // covers the frame (and overflows it) rather than fitting inside

    // The one scale of a box fitted by these rules, given the scales that fill each axis.
    double scale(double sx, double sy) const;
};

// Reads the attribute's value; empty or unreadable parts take their defaults (xMidYMid meet).
BoxFit parseBoxFit(const QString& text);

}  // namespace easel
