#pragma once

// Laying copies of one label onto a print sheet, as many as fit.
//
// A label's outline is a sector with its bleed: an annulus cut by two straight edges. Copies
// of it nest: a copy's outer arc sits in the next one's inner arc, and a copy turned half a
// turn fits between two upright ones like alternating trapezoids. The search builds lattices
// of such copies from the exact outline (flattened finely enough that no distance it measures
// is off by more than a few thousandths of a point), works out the least pitch in each
// direction by measuring the distance between outlines, and keeps the lattice that puts the
// most copies on the sheet, in either of the sheet's orientations.
//
// Everything is in points, y up, with the sheet's bottom left corner at the origin.

#include <QPointF>
#include <QString>

#include <vector>

#include "geometry_types.h"
#include "sector.h"

namespace easel::print {

using plugin::Rect;

// A closed polygon; the last point joins the first.
using Polygon = std::vector<QPointF>;

// How far the flattened outlines may lie from the exact curves.
constexpr double kFlatness = 0.002;

// A closed outline of cubics as a polygon whose edges stay within `tolerance` of the curves.
Polygon flattenOutline(const plugin::Outline& outline, double tolerance = kFlatness);

// The area a polygon encloses (positive either way round).
double polygonArea(const Polygon& polygon);

// The least distance between two polygons' edges; 0 when they touch or cross.
double edgeDistance(const Polygon& a, const Polygon& b);

// Whether `p` lies inside the polygon (even-odd).
bool containsPoint(const Polygon& polygon, const QPointF& p);

// What every copy on a sheet keeps to.
struct SheetRules {
    double width = 0;  // the sheet, in the orientation it is laid in
    double height = 0;
    double margin = 0;   // copies stay this far inside every edge
    double spacing = 0;  // the least distance between two copies' outlines
    // Square marks `markSize` wide, `markInset` inside each corner (none when 0), that no copy
    // may come within `clearance` of.
    double markInset = 0;
    double markSize = 0;
    double clearance = 0;
};

// The squares SheetRules keeps copies clear of.
std::vector<Rect> cornerMarks(const SheetRules& rules);

// One copy: its outline's bounding box has its lower left corner at `at`; a turned copy is
// the label turned half a turn about the centre of that box.
struct SheetCopy {
    QPointF at;
    bool turned = false;
};

struct SheetLayout {
    bool landscape = false;  // laid on the sheet turned a quarter turn (wider than high)
    double width = 0;        // the sheet as laid
    double height = 0;
    QString pattern;  // how the copies nest, in words
    std::vector<SheetCopy> copies;
};

// The outline of a label as the search uses it: upright and turned, each with its bounding
// box's lower left corner at the origin, and its pieces' extents for quick rejection.
class SheetShape {
public:
    explicit SheetShape(const Polygon& outline);

    double width() const { return width_; }
    double height() const { return height_; }
    // The outline of a copy placed at `at`.
    Polygon placed(const SheetCopy& copy) const;
    // Whether two copies are at least `spacing` apart.
    bool apart(const SheetCopy& a, const SheetCopy& b, double spacing) const;
    // Whether a copy keeps to the sheet's margin and clear of its marks.
    bool fits(const SheetCopy& copy, const SheetRules& rules) const;

private:
    struct Chunk {
        int first = 0;  // index of the first edge
        int count = 0;
        Rect extent;
    };
    struct Oriented {
        Polygon points;
        std::vector<Chunk> chunks;
    };
    double width_ = 0;
    double height_ = 0;
    Oriented shape_[2];  // upright, turned
};

// The layout that puts the most copies of `outline` (the label's outline with its bleed) on a
// sheet `width` x `height` under `rules` (whose size is ignored; both orientations are
// tried). With `copies` above 0 only that many are kept (all when fewer fit). No copies when
// not even one fits.
SheetLayout layOutSheet(const Polygon& outline, double width, double height,
                        const SheetRules& rules, int copies = 0);

}  // namespace easel::print
