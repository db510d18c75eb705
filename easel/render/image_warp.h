#pragma once

// Bending a flat picture through an envelope's mesh: the quick stand-in for the exact vector
// bend while the mesh changes. The picture is resampled, so it is only as sharp as the flat
// picture it starts from; the exact bend (renderArt) replaces it once it is ready.

#include <QImage>
#include <QPointF>
#include <QTransform>

#include <functional>

#include "mesh.h"
#include "warp.h"

namespace easel {

// Where the point (u, v) of a picture lands on the target, in target pixels: u runs across the
// picture from its left edge (0) to its right (1), v down from its top row (0) to its bottom (1).
using GridPoint = std::function<QPointF(double u, double v)>;

// Draws `picture` bent over `target` (Format_ARGB32_Premultiplied): the picture is cut into
// `columns` x `rows` cells, each cell's corners are placed by `devicePoint` (called once per
// grid point), and each cell is drawn as two flat triangles, sampled bilinearly and blended
// over what the target holds. Triangles sharing an edge share no pixel. Only the rows
// firstRow .. endRow - 1 of the target are touched (endRow < 0: to the bottom), so bands of one
// target can be drawn on threads of their own at once; the target must then not share its
// pixels with another image (detach it first). Runs on the calling thread.
void warpGrid(const QImage& picture, int columns, int rows, const GridPoint& devicePoint,
              QImage& target, int firstRow = 0, int endRow = -1);

// Draws `flat`, a picture of the contents' bounds `bounds` (document points, y up, the
// picture's top row at bounds.y1), bent through `map` over `target`, an image in
// Format_ARGB32_Premultiplied; `toDevice` maps document points to the target's pixels. Each
// patch is cut into `cellsPerPatch` x `cellsPerPatch` cells, each bent as two flat triangles,
// sampled bilinearly and blended over what the target holds. Only the rows first .. end - 1
// of the target are touched, so that bands of one target can be drawn on threads of their own
// at once; the target must then not share its pixels with another image (detach it first).
void warpImage(const QImage& flat, const Rect& bounds, const MeshMap& map,
               const QTransform& toDevice, QImage& target, int firstRow = 0, int endRow = -1,
               int cellsPerPatch = 4);

}  // namespace easel
