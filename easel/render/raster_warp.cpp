#include "raster_warp.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace easel {

namespace {

// Bilinear sample of a premultiplied picture at (x, y) in pixel units (pixel centres at .5);
// outside the picture counts as transparent.
inline QRgb sample(const QImage& img, double x, double y) {
    x -= 0.5;
    y -= 0.5;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const int w = img.width(), h = img.height();
    double acc[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        const int px = x0 + (k & 1), py = y0 + (k >> 1);
        if (px < 0 || py < 0 || px >= w || py >= h)
            continue;
        const double weight = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
        const QRgb c = reinterpret_cast<const QRgb*>(img.constScanLine(py))[px];
        acc[0] += weight * qAlpha(c);
        acc[1] += weight * qRed(c);
        acc[2] += weight * qGreen(c);
        acc[3] += weight * qBlue(c);
    }
    auto byte = [](double v) { return static_cast<int>(std::clamp(v + 0.5, 0.0, 255.0)); };
    return qRgba(byte(acc[1]), byte(acc[2]), byte(acc[3]), byte(acc[0]));
}

// Source over, premultiplied.
inline QRgb over(QRgb src, QRgb dst) {
    const int a = qAlpha(src);
    if (a == 255)
        return src;
    if (a == 0)
        return dst;
    const int k = 255 - a;
    auto mix = [&](int s, int d) { return s + (d * k + 127) / 255; };
    return qRgba(mix(qRed(src), qRed(dst)), mix(qGreen(src), qGreen(dst)),
                 mix(qBlue(src), qBlue(dst)), mix(a, qAlpha(dst)));
}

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
    for (int j = 0; j <= 8; ++j) {
        double len = 0;
        for (int i = 0; i < 8; ++i) {
            const QPointF d = coarse.pixels[j * 9 + i + 1] - coarse.pixels[j * 9 + i];
            len += std::hypot(d.x(), d.y());
        }
        across = std::max(across, len);
    }
    for (int i = 0; i <= 8; ++i) {
        double len = 0;
        for (int j = 0; j < 8; ++j) {
            const QPointF d = coarse.pixels[(j + 1) * 9 + i] - coarse.pixels[j * 9 + i];
            len += std::hypot(d.x(), d.y());
        }
        down = std::max(down, len);
    }
    constexpr double kCellPixels = 6;
    *nx = std::clamp(static_cast<int>(std::ceil(across / kCellPixels)), 1, 2048);
    *ny = std::clamp(static_cast<int>(std::ceil(down / kCellPixels)), 1, 2048);
}

}  // namespace

QRect bentPixelBounds(const QRectF& sourceArea, const PointMap& bend, const QTransform& toPixels,
                      int cellsAcross) {
    const Grid g = bentGrid(sourceArea, bend, toPixels, cellsAcross, cellsAcross);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const QPointF& p : g.pixels) {
        x0 = std::min(x0, p.x());
        y0 = std::min(y0, p.y());
        x1 = std::max(x1, p.x());
        y1 = std::max(y1, p.y());
    }
    if (!(x0 <= x1 && y0 <= y1) || !std::isfinite(x0 + y0 + x1 + y1))
        return QRect();
    // A margin for the curvature between sampled corners.
    const double m = 2 + 0.02 * std::max(x1 - x0, y1 - y0);
    return QRect(QPoint(static_cast<int>(std::floor(x0 - m)), static_cast<int>(std::floor(y0 - m))),
                 QPoint(static_cast<int>(std::ceil(x1 + m)), static_cast<int>(std::ceil(y1 + m))));
}

void warpPicture(const QImage& sourceIn, const QRectF& sourceArea, const PointMap& bend,
                 const QTransform& toPixels, QImage* target) {
    if (sourceIn.isNull() || target->isNull() || sourceArea.isEmpty())
        return;
    const QImage source = sourceIn.format() == QImage::Format_ARGB32_Premultiplied
                              ? sourceIn
                              : sourceIn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (target->format() != QImage::Format_ARGB32_Premultiplied)
        *target = target->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int nx = 1, ny = 1;
    cellCounts(sourceArea, bend, toPixels, &nx, &ny);
    const Grid g = bentGrid(sourceArea, bend, toPixels, nx, ny);
    const double su = double(source.width()) / nx, sv = double(source.height()) / ny;
    const int tw = target->width(), th = target->height();

    // One triangle: target corners a, b, c carry source pixel positions sa, sb, sc.
    auto triangle = [&](QPointF a, QPointF b, QPointF c, QPointF sa, QPointF sb, QPointF sc) {
        const double det = (b.x() - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (b.y() - a.y());
        if (std::abs(det) < 1e-12)
            return;
        const int px0 = std::max(0, static_cast<int>(std::floor(std::min({a.x(), b.x(), c.x()}))));
        const int px1 =
            std::min(tw - 1, static_cast<int>(std::ceil(std::max({a.x(), b.x(), c.x()}))));
        const int py0 = std::max(0, static_cast<int>(std::floor(std::min({a.y(), b.y(), c.y()}))));
        const int py1 =
            std::min(th - 1, static_cast<int>(std::ceil(std::max({a.y(), b.y(), c.y()}))));
        // Barycentric weights are affine in the pixel position: step them along a row.
        const double eps = -1e-9;
        for (int py = py0; py <= py1; ++py) {
            QRgb* row = reinterpret_cast<QRgb*>(target->scanLine(py));
            const double y = py + 0.5;
            for (int px = px0; px <= px1; ++px) {
                const double x = px + 0.5;
                const double wb =
                    ((x - a.x()) * (c.y() - a.y()) - (c.x() - a.x()) * (y - a.y())) / det;
                const double wc =
                    ((b.x() - a.x()) * (y - a.y()) - (x - a.x()) * (b.y() - a.y())) / det;
                const double wa = 1 - wb - wc;
                if (wa < eps || wb < eps || wc < eps)
                    continue;
                const QPointF s = sa * wa + sb * wb + sc * wc;
                row[px] = over(sample(source, s.x(), s.y()), row[px]);
            }
        }
    };
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            const QPointF p00 = g.pixels[j * (nx + 1) + i], p10 = g.pixels[j * (nx + 1) + i + 1];
            const QPointF p01 = g.pixels[(j + 1) * (nx + 1) + i];
            const QPointF p11 = g.pixels[(j + 1) * (nx + 1) + i + 1];
            const QPointF s00(i * su, j * sv), s10((i + 1) * su, j * sv);
            const QPointF s01(i * su, (j + 1) * sv), s11((i + 1) * su, (j + 1) * sv);
            triangle(p00, p10, p11, s00, s10, s11);
            triangle(p00, p11, p01, s00, s11, s01);
        }
    }
}

}  // namespace easel
