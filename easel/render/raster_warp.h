#pragma once

// Bending a picture through envelope meshes, for what cannot bend as exact vectors (images,
// gradients, kept art): the picture is cut into small cells, each cell's corners are bent
// exactly and each half-cell triangle is drawn as the affine map of its corners, resampled
// bilinearly. Cells stay a few output pixels across, so the affine pieces keep within a
// fraction of a pixel of the exact bend.
//
// Runs on the calling thread; nothing is kept between calls.

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QTransform>

#include <functional>

namespace easel {

// Bends `source`, a premultiplied picture of `sourceArea` (document points, y up: pixel row 0
// is the area's top edge), through `bend` (document point -> document point) and draws it
// into `target` (premultiplied ARGB) whose pixels `toPixels` maps document points to.
// Pixels outside what the bent picture covers are left as they are. `bentBounds` returns the
// target pixels the bent picture may touch (clipped to the target), for sizing it first.
using PointMap = std::function<QPointF(const QPointF&)>;
QRect bentPixelBounds(const QRectF& sourceArea, const PointMap& bend, const QTransform& toPixels,
                      int cellsAcross = 64);
void warpPicture(const QImage& source, const QRectF& sourceArea, const PointMap& bend,
                 const QTransform& toPixels, QImage* target);

}  // namespace easel
