#include "image_warp.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace easel {
namespace {

struct Corner {
    QPointF device;  // where it lands on the target, in pixels
    QPointF source;  // where it comes from in the flat picture, in pixels
};

// One premultiplied pixel of `image` at (x, y) in pixel-centre coordinates, bilinearly.
inline uint32_t sample(const QImage& image, double x, double y) {
    const int w = image.width(), h = image.height();
    x -= 0.5;
    y -= 0.5;
    const int x0 = std::clamp(static_cast<int>(std::floor(x)), 0, w - 1);
    const int y0 = std::clamp(static_cast<int>(std::floor(y)), 0, h - 1);
    const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    const uint32_t fx = static_cast<uint32_t>(std::clamp(x - x0, 0.0, 1.0) * 256);
    const uint32_t fy = static_cast<uint32_t>(std::clamp(y - y0, 0.0, 1.0) * 256);
    const auto* r0 = reinterpret_cast<const uint32_t*>(image.constScanLine(y0));
    const auto* r1 = reinterpret_cast<const uint32_t*>(image.constScanLine(y1));
    const uint32_t a = r0[x0], b = r0[x1], c = r1[x0], d = r1[x1];
    if (a == b && a == c && a == d)
        return a;
    // Two channels at a time: 0x00ff00ff holds blue and red, the shifted word green and alpha.
    auto lerp = [](uint32_t p, uint32_t q, uint32_t f) {
        const uint32_t lo = ((p & 0x00ff00ff) * (256 - f) + (q & 0x00ff00ff) * f) >> 8;
        const uint32_t hi =
            (((p >> 8) & 0x00ff00ff) * (256 - f) + ((q >> 8) & 0x00ff00ff) * f) >> 8;
        return (lo & 0x00ff00ff) | ((hi & 0x00ff00ff) << 8);
    };
    return lerp(lerp(a, b, fx), lerp(c, d, fx), fy);
}

// Source over destination, both premultiplied.
inline uint32_t over(uint32_t src, uint32_t dst) {
    const uint32_t alpha = src >> 24;
    if (alpha == 255)
        return src;
    if (alpha == 0)
        return dst;
    const uint32_t k = 255 - alpha;
    const uint32_t lo = (((dst & 0x00ff00ff) * k + 0x00800080) >> 8) & 0x00ff00ff;
    const uint32_t hi = ((((dst >> 8) & 0x00ff00ff) * k + 0x00800080) >> 8) & 0x00ff00ff;
    return src + (lo | (hi << 8));
}

// Fills the pixels whose centres lie inside the triangle (top-left rule, so that triangles
// sharing an edge share no pixel and leave no gap), each with the flat picture's colour at
// the affine map of the centre.
void fillTriangle(const Corner& a, const Corner& b, const Corner& c, const QImage& flat,
                  uchar* bits, qsizetype bytesPerLine, int width, int firstRow, int endRow) {
    const double x0 = a.device.x(), y0 = a.device.y();
    const double x1 = b.device.x(), y1 = b.device.y();
    const double x2 = c.device.x(), y2 = c.device.y();
    const double area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (std::fabs(area) < 1e-12)
        return;
    // Source = S0 + (dest - D0) solved through the edges' inverse.
    const double inv = 1 / area;
    const QPointF e1 = b.source - a.source, e2 = c.source - a.source;
    // d(source)/dx and d(source)/dy.
    const QPointF sx = (e1 * (y2 - y0) - e2 * (y1 - y0)) * inv;
    const QPointF sy = (e2 * (x1 - x0) - e1 * (x2 - x0)) * inv;

    const int top = std::max(firstRow, static_cast<int>(std::ceil(std::min({y0, y1, y2}) - 0.5)));
    const int bottom =
        std::min(endRow - 1, static_cast<int>(std::floor(std::max({y0, y1, y2}) - 0.5)));
    const QPointF* p[3] = {&a.device, &b.device, &c.device};
    for (int row = top; row <= bottom; ++row) {
        const double y = row + 0.5;
        double left = 1e300, right = -1e300;
        for (int k = 0; k < 3; ++k) {
            const QPointF& u = *p[k];
            const QPointF& v = *p[(k + 1) % 3];
            if ((u.y() <= y && v.y() > y) || (v.y() <= y && u.y() > y)) {
                const double x = u.x() + (y - u.y()) * (v.x() - u.x()) / (v.y() - u.y());
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (left > right)
            continue;
        const int first = std::max(0, static_cast<int>(std::ceil(left - 0.5)));
        const int last = std::min(width - 1, static_cast<int>(std::ceil(right - 0.5)) - 1);
        if (first > last)
            continue;
        auto* line = reinterpret_cast<uint32_t*>(bits + row * bytesPerLine);
        const double dy = y - y0;
        double srcX = a.source.x() + (first + 0.5 - x0) * sx.x() + dy * sy.x();
        double srcY = a.source.y() + (first + 0.5 - x0) * sx.y() + dy * sy.y();
        for (int col = first; col <= last; ++col) {
            line[col] = over(sample(flat, srcX, srcY), line[col]);
            srcX += sx.x();
            srcY += sx.y();
        }
    }
}

}  // namespace

void warpGrid(const QImage& picture, int columns, int rows, const GridPoint& devicePoint,
              QImage& target, int firstRow, int endRow) {
    if (picture.isNull() || target.isNull() || columns < 1 || rows < 1)
        return;
    const QImage source = picture.format() == QImage::Format_ARGB32_Premultiplied
                              ? picture
                              : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (endRow < 0 || endRow > target.height())
        endRow = target.height();
    // Every grid point is mapped once, so that neighbouring cells meet exactly.
    std::vector<Corner> grid((columns + 1) * (rows + 1));
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            const double u = double(i) / columns, v = double(j) / rows;
            Corner& c = grid[j * (columns + 1) + i];
            c.device = devicePoint(u, v);
            c.source = QPointF(source.width() * u, source.height() * v);
        }
    }
    // Written through the image's own memory, without detaching it: bands of one target are
    // drawn on several threads at once, and the caller makes sure the target is not shared.
    uchar* bits = const_cast<uchar*>(target.constBits());
    const qsizetype bytesPerLine = target.bytesPerLine();
    const int width = target.width();
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const Corner& a = grid[j * (columns + 1) + i];
            const Corner& b = grid[j * (columns + 1) + i + 1];
            const Corner& c = grid[(j + 1) * (columns + 1) + i + 1];
            const Corner& d = grid[(j + 1) * (columns + 1) + i];
            fillTriangle(a, b, c, source, bits, bytesPerLine, width, firstRow, endRow);
            fillTriangle(a, c, d, source, bits, bytesPerLine, width, firstRow, endRow);
        }
    }
}

void warpImage(const QImage& flat, const Rect& bounds, const MeshMap& map,
               const QTransform& toDevice, QImage& target, int firstRow, int endRow,
               int cellsPerPatch) {
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return;
    const int k = std::max(1, cellsPerPatch);
    // The picture's top row is the bounds' top edge (y1): v runs down the picture.
    warpGrid(
        flat, map.mesh().columns() * k, map.mesh().rows() * k,
        [&](double u, double v) {
            return toDevice.map(
                map.map(QPointF(bounds.x0 + bounds.width() * u, bounds.y1 - bounds.height() * v)));
        },
        target, firstRow, endRow);
}

}  // namespace easel
