#pragma once

// The label's sector as a print shop needs it: its figures (radii, angle, chord, extent, the
// cone's heights) and its outline on the page, for a cut line and for a bleed outline grown
// outward. Everything is derived from the same figures the modifiers lay the mesh with, so
// the outline is where the bent label's edges are. Lengths in points, angles in radians.

#include <vector>

#include "cone.h"
#include "geometry_types.h"

namespace plugin {

struct SectorFigures {
    bool flat = false;       // laid out as a plain rectangle (a cylinder's label)
    double outerRadius = 0;  // of the longer arc, from the apex; 0 when flat
    double innerRadius = 0;  // of the shorter arc; 0 when flat
    double angle = 0;        // the sector's opening angle; 0 when flat
    double chord = 0;        // straight distance between the outer arc's ends (width if flat)
    double boxWidth = 0;     // the extent of the flat sector, upright
    double boxHeight = 0;
    double slantHeight = 0;     // the label's height, along the cone's side
    double verticalHeight = 0;  // the cone's height: sqrt(slant^2 - ((D - d) / 2)^2)
    double circumference = 0;   // of the circle the label's width is fitted to
    bool overlaps = false;
    double overlap = 0;  // how much longer the label is than that circle; 0 without overlap
};

// Whether the mesh of this cone is laid out flat (the test the envelope's layout makes).
bool laidOutFlat(const ConeParams& params);

// The figures of a label W x H (points) on the cone of `params`. Throws what checkCone throws,
// or what laying the sector out throws for a label too large to lay out.
SectorFigures sectorFigures(double W, double H, const ConeParams& params);

// Where the sector lies on the page for a label rectangle R: upright around the apex, its
// middle line vertical through R's centre.
struct SectorPlace {
    bool flat = false;
    Rect label;  // R; the outline itself when flat
    Point apex;
    double innerRadius = 0;  // absolute
    double outerRadius = 0;
    double angle = 0;
    bool downward = false;  // the apex lies above the label: the cone widens downward
};

// Throws what the modifiers throw for cones that cannot be laid out.
SectorPlace placeSector(const ConeParams& params, const Rect& R);

// The sector's exact extent on the page, as placed (the label itself when flat): what a print
// file's trim box is.
Rect sectorBounds(const SectorPlace& place);

// A closed outline as cubic Beziers: `points` holds the start, then three points (two
// controls and the end) per curve; straight sides have their controls on the line. The last
// end is the start.
struct Outline {
    std::vector<Point> points;
    int curves() const { return points.empty() ? 0 : static_cast<int>(points.size() - 1) / 3; }
};

// The sector's outline grown outward by `offset` (0 for the sector itself): the arcs' radii
// grow by it and the straight edges move out parallel to themselves, meeting the arcs at sharp
// corners. Arcs are split into pieces of at most a sixteenth of a half turn, each within a
// millionth of its radius of the true circle. Runs clockwise on the page for an upward sector.
Outline sectorOutline(const SectorPlace& place, double offset = 0);

// The cone's slant height for a vertical height h and diameters D and d: the label height that
// fits that cup, sqrt(h^2 + ((D - d) / 2)^2).
double slantHeightFor(double verticalHeight, double diameterTop, double diameterBottom);

// The vertical height of a cone whose side is `slantHeight` long: sqrt(H^2 - ((D - d) / 2)^2),
// 0 when the side is shorter than the radius difference.
double verticalHeightFor(double slantHeight, double diameterTop, double diameterBottom);

}  // namespace plugin
