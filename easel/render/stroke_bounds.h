#pragma once

// How far a stroke reaches, worked out from the path and the pen alone, without building the
// stroke's outline (which costs as much as painting it).

#include <QPainterPath>
#include <QRectF>

namespace easel {

struct StrokeShape {
    double width = 1;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    // The document's limit: the miter's length over the stroke's width (at least 1).
    double miterLimit = 4;
    bool dashed = false;
};

// A rectangle that holds everything a pen of `shape` paints along `path`: the stroke's body
// (half the width either side of every segment), its caps, and its joins (a miter's tip
// where the limit lets it reach). As tight as the stroke where the path's extremes lie on
// straight sides or inside curves; never smaller. Null for an empty path.
QRectF strokeBounds(const QPainterPath& path, const StrokeShape& shape);

}  // namespace easel
