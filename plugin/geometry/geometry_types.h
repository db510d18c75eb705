#pragma once

namespace plugin {

// Lengths in points, y growing upward.
struct Point {
    double x = 0;
    double y = 0;
};

// Normalised: x0 <= x1 and y0 <= y1; y1 is the top edge.
struct Rect {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;

    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }

    // The same rectangle with its corners ordered.
    Rect normalised() const {
        return {x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1, x0 < x1 ? x1 : x0, y0 < y1 ? y1 : y0};
    }
};

}  // namespace plugin
