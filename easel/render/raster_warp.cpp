/*
 * Bends a picture into a target image by sampling the bend at the corners of a grid of cells.
 * cellCounts samples a coarse 8×8 grid to size the cells about six target pixels across.
 * warpPicture then hands warpGrid a map from unit coordinates to target pixels, built from the
 * same area, bend and transform. bentPixelBounds takes the extremes of a sampled grid, widened by
 * a margin, so a target can be sized before warping.
 */
#include "raster_warp.h"

#include "image_warp.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace easel {

namespace {

// pixels is row-major with nx+1 corners per row, so cellCounts reads its 8×8 grid as j*9+i.
struct Grid {
    int nx = 1, ny = 1;
    std::vector<QPointF> pixels;  // bent corner positions in target pixels, (nx+1) x (ny+1)
};

Grid bentGrid(const QRectF& area, const PointMap& bend, const QTransform& toPixels, int nx,
              int ny) {
    Grid g;
    g.nx = nx;
    g.ny = ny;
    g.pixels.reserve(size_t(nx + 1) * size_t(ny + 1));
    for (int j = 0; j <= ny; ++j) {
        // Row 0 is the area's top edge (y1), as in the picture.
        const double y = area.bottom() - area.height() * j / ny;
        for (int i = 0; i <= nx; ++i) {
            const double x = area.left() + area.width() * i / nx;
            g.pixels.push_back(toPixels.map(bend(QPointF(x, y))));
        }
    }
    return g;
}

// How many cells across and down keep each cell about `cellPixels` target pixels wide.
void cellCounts(const QRectF& area, const PointMap& bend, const QTransform& toPixels, int* nx,
                int* ny) {
    const Grid coarse = bentGrid(area, bend, toPixels, 8, 8);
    double across = 0, down = 0;
    // Measures the longest bent row along its eight segments: rows of 60 and 90 pixels give across
    // = 90.
    for (int j = 0; j <= 8; ++j) {
        double len = 0;
        for (int i = 0; i < 8; ++i) {
            const QPointF d = coarse.pixels[j * 9 + i + 1] - coarse.pixels[j * 9 + i];
            len += std::hypot(d.x(), d.y());
        }
        across = std::max(across, len);
    }
    // Measures the longest bent column the same way, one column at a time.
    for (int i = 0; i <= 8; ++i) {
        double len = 0;
        for (int j = 0; j < 8; ++j) {
            const QPointF d = coarse.pixels[(j + 1) * 9 + i] - coarse.pixels[j * 9 + i];
            len += std::hypot(d.x(), d.y());
        }
        down = std::max(down, len);
    }
    // ceil(90 / 6) gives 15 cells; a bend of zero length still gets one cell, and no count exceeds
    // 2048.
    constexpr double kCellPixels = 6;
    *nx = std::clamp(static_cast<int>(std::ceil(across / kCellPixels)), 1, 2048);
    *ny = std::clamp(static_cast<int>(std::ceil(down / kCellPixels)), 1, 2048);
}

}  // namespace

QRect bentPixelBounds(const QRectF& sourceArea, const PointMap& bend, const QTransform& toPixels,
                      int cellsAcross) {
    const Grid g = bentGrid(sourceArea, bend, toPixels, cellsAcross, cellsAcross);
    // These start past any finite value, so the first corner sets all four edges.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const QPointF& p : g.pixels) {
        x0 = std::min(x0, p.x());
        y0 = std::min(y0, p.y());
        x1 = std::max(x1, p.x());
        y1 = std::max(y1, p.y());
    }
    // A NaN corner fails both comparisons and an infinite one fails isfinite, so either gives an
    // empty rect.
    if (!(x0 <= x1 && y0 <= y1) || !std::isfinite(x0 + y0 + x1 + y1))
        return QRect();
    // A margin for the curvature between sampled corners.
    const double m = 2 + 0.02 * std::max(x1 - x0, y1 - y0);
    // A 500-pixel-wide box gets m = 2 + 10 = 12 pixels on every side, and floor and ceil round
    // outward.
    return QRect(QPoint(static_cast<int>(std::floor(x0 - m)), static_cast<int>(std::floor(y0 - m))),
                 QPoint(static_cast<int>(std::ceil(x1 + m)), static_cast<int>(std::ceil(y1 + m))));
}

void warpPicture(const QImage& source, const QRectF& sourceArea, const PointMap& bend,
                 const QTransform& toPixels, QImage* target) {
    // With nothing to draw, the target is left as it is.
    if (source.isNull() || target->isNull() || sourceArea.isEmpty())
        return;
    if (target->format() != QImage::Format_ARGB32_Premultiplied)
        *target = target->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int nx = 1, ny = 1;
    cellCounts(sourceArea, bend, toPixels, &nx, &ny);
    // Row 0 of the picture is the area's top edge (y1).
    warpGrid(
        source, nx, ny,
        [&](double u, double v) {
            // For example, u = 0.5, v = 0 is the middle of the area's top edge, bent and then
            // mapped to target pixels.
            return toPixels.map(bend(QPointF(sourceArea.left() + sourceArea.width() * u,
                                             sourceArea.bottom() - sourceArea.height() * v)));
        },
        *target);
}

}  // namespace easel
