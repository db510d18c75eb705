/*
 * Builds an SVG drawing as bytes: `count` lopsided closed blobs of four cubic curves each, one per
 * cell of a grid over a 720 x 360 viewBox. Each path gets a unique id, a fill stepped around the
 * hue circle and a thin dark stroke.
 */
#pragma once

// A drawing of many small paths, as a busy label holds: `count` closed shapes of four curves
// each, in changing colours, filling a 720 x 360 pt artboard, as SVG.

#include <QByteArray>
#include <QColor>
#include <QString>

#include <algorithm>
#include <cmath>

namespace tessaly::bench {

inline QByteArray manyPathsSvg(int count) {
    // Columns are ceil(sqrt(2 * count)), so the grid is about twice as wide as tall, like the
    // artboard. For count 10000: sqrt(20000) = 141.4, giving 142 columns, then 71 rows and cells
    // of about 5.07 x 5.07 pt. A count of 0 still gives a 1 x 1 grid but no paths.
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(count * 2.0))));
    const int rows = std::max(1, (count + columns - 1) / columns);
    const double w = 720.0 / columns, h = 360.0 / rows;
    QByteArray svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"720pt\" height=\"360pt\" "
        "viewBox=\"0 0 720 360\">\n";
    for (int k = 0; k < count; ++k) {
        const double x = (k % columns) * w, y = (k / columns) * h;
        // Radii of 0.45 of the cell keep each blob inside its cell, so neighbours do not touch.
        const double rx = w * 0.45, ry = h * 0.45, cx = x + w / 2, cy = y + h / 2;
        // A blob: four cubics around the cell's centre, a little lopsided.
        const QString d = QString(
                              "M %1 %2 C %3 %4 %5 %6 %7 %8 C %9 %10 %11 %12 %13 %14 "
                              "C %15 %16 %17 %18 %19 %20 C %21 %22 %23 %24 %1 %2 Z")
                              .arg(cx - rx)
                              .arg(cy)
                              .arg(cx - rx)
                              .arg(cy - ry * 0.6)
                              .arg(cx - rx * 0.5)
                              .arg(cy - ry)
                              .arg(cx)
                              .arg(cy - ry)
                              .arg(cx + rx * 0.7)
                              .arg(cy - ry)
                              .arg(cx + rx)
                              .arg(cy - ry * 0.4)
                              .arg(cx + rx)
                              .arg(cy)
                              .arg(cx + rx)
                              .arg(cy + ry * 0.5)
                              .arg(cx + rx * 0.4)
                              .arg(cy + ry)
                              .arg(cx)
                              .arg(cy + ry)
                              .arg(cx - rx * 0.6)
                              .arg(cy + ry)
                              .arg(cx - rx)
                              .arg(cy + ry * 0.7);
        // Steps of 37 degrees, with 37 and 360 coprime, give 360 different hues before any
        // repeats.
        const QColor colour = QColor::fromHsv((k * 37) % 360, 180, 210);
        svg += QString(
                   "<path id=\"p%1\" d=\"%2\" fill=\"%3\" stroke=\"#222222\" "
                   "stroke-width=\"0.3\"/>\n")
                   .arg(k)
                   .arg(d)
                   .arg(colour.name())
                   .toUtf8();
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace tessaly::bench
