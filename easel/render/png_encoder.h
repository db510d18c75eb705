#pragma once

// PNG encoding on every core.
//
// Qt's writer filters and deflates a picture on one thread; for a 300 dpi label that is longer
// than drawing it on eight. Here the rows are filtered in bands in parallel (each row's filter
// chosen as libpng chooses it: the smallest sum of the filtered bytes taken as signed), and
// each band is deflated on its own thread, primed with the 32 KiB of filtered data before it
// and ended on a byte boundary with a sync flush, so that the bands laid end to end are one
// deflate stream (as pigz does). The file holds IHDR, pHYs when the picture has a resolution,
// IDAT and IEND, as Qt's does.

#include <QByteArray>
#include <QImage>

namespace easel {

// The PNG of `image`: 8-bit RGBA when the image has an alpha channel (unpremultiplied), 8-bit
// RGB otherwise. Formats other than 32-bit RGB and ARGB (indexed, grey, 16-bit, ...) are
// encoded by Qt's writer. Returns an empty array when the picture cannot be encoded (a null
// image, or memory). Safe to call from any thread; uses the shared worker pool.
QByteArray encodePng(const QImage& image);

}  // namespace easel
