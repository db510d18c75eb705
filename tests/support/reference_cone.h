#pragma once

// An independent cone calculator for tests: the unrolled frustum worked out from similar
// triangles, without any of the product's geometry code, so that tests compare the product's
// sectors with figures derived from first principles.
//
// A frustum with diameters D (top) and d (bottom) and slant height H unrolls to an annular
// sector around the cone's apex. The apex, the top rim and the bottom rim lie on one line along
// the side, and the radii grow in proportion to the distance from the apex:
//   distance to the top rim    = H * D / |D - d|
//   distance to the bottom rim = H * d / |D - d|
// The label of width W laid along the chosen circle opens the sector by W / (that circle's
// distance). The label's centre lies on the middle circle, straight above (or below, for a
// cone that widens downward) the apex.

#include <algorithm>
#include <cmath>

namespace tessaly::test {

struct ReferenceSector {
    double apexX = 0;
    double apexY = 0;
    double inner = 0;  // radius of the shorter rim
    double outer = 0;  // radius of the longer rim
    double angle = 0;  // opening, radians
    bool downward = false;

    // Local position: distance from the apex, and angle from the middle line (clockwise on
    // the page for an upward sector).
    void local(double x, double y, double* radius, double* phi) const {
        const double dx = x - apexX, dy = (y - apexY) * (downward ? -1 : 1);
        *radius = std::hypot(dx, dy);
        *phi = std::atan2(dx, dy);
    }

    // Distance from (x, y) to the sector's outline (two arcs, two straight edges), and whether
    // the nearest outline point is one of the four corners.
    double distanceToOutline(double x, double y, bool* atCorner = nullptr) const {
        double r, phi;
        local(x, y, &r, &phi);
        double best = 1e300;
        bool corner = true;
        const double half = angle / 2;
        for (double radius : {inner, outer}) {
            if (std::fabs(phi) <= half && std::fabs(r - radius) < best) {
                best = std::fabs(r - radius);
                corner = false;
            }
        }
        for (double edge : {-half, half}) {
            // Along the edge and across it, in the sector's frame.
            const double along = r * std::cos(phi - edge);
            const double across = r * std::sin(phi - edge);
            if (along >= inner && along <= outer && std::fabs(across) < best) {
                best = std::fabs(across);
                corner = false;
            }
            for (double radius : {inner, outer}) {
                const double d = std::hypot(along - radius, across);
                if (d < best) {
                    best = d;
                    corner = true;
                }
            }
        }
        if (atCorner)
            *atCorner = corner;
        return best;
    }

    bool contains(double x, double y) const {
        double r, phi;
        local(x, y, &r, &phi);
        return r >= inner && r <= outer && std::fabs(phi) <= angle / 2;
    }
};

enum class Fit { Top, Middle, Bottom };

// The sector of a label rectangle (x0, y0)-(x1, y1), y up, on a frustum of diameters D (top)
// and d (bottom), fitted as asked. D != d.
inline ReferenceSector referenceSector(double D, double d, Fit fit, double x0, double y0, double x1,
                                       double y1) {
    const double W = x1 - x0, H = y1 - y0;
    const double toTop = H * D / std::fabs(D - d);
    const double toBottom = H * d / std::fabs(D - d);
    const double along = fit == Fit::Top      ? toTop
                         : fit == Fit::Bottom ? toBottom
                                              : (toTop + toBottom) / 2;
    ReferenceSector s;
    s.downward = D < d;
    s.inner = std::min(toTop, toBottom);
    s.outer = std::max(toTop, toBottom);
    s.angle = W / along;
    s.apexX = (x0 + x1) / 2;
    const double middle = (toTop + toBottom) / 2;
    s.apexY = (y0 + y1) / 2 + (s.downward ? middle : -middle);
    return s;
}

}  // namespace tessaly::test
