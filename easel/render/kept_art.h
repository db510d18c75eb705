#pragma once

// Drawing what Easel keeps as SVG source (kept art: filters, masks, patterns, markers) through
// librsvg, which draws those as browsers and Inkscape do.
//
// A source is one SVG element serialised with its namespaces declared, without its own
// transform; `defs` is a <defs> element (or empty) holding what it refers to. Both are read
// in the element's user space. Callable from any thread; each call is independent.

#include <QImage>
#include <QRectF>
#include <QString>
#include <QTransform>

namespace easel {

// The extent that drawing the element inks within `search` (its user space), found from a
// small picture, so a pixel of it larger than exact. False (with a reason) when librsvg
// cannot read it; true with an empty rectangle when it inks nothing there.
bool keptExtent(const QString& source, const QString& defs, const QRectF& search, QRectF* extent,
                QString* error);

// Draws the element into `image` (premultiplied ARGB, left as it was where nothing is
// drawn), `toPixels` mapping its user space to the image's pixels. False when librsvg fails.
bool drawKept(const QString& source, const QString& defs, const QTransform& toPixels,
              QImage* image);

}  // namespace easel
