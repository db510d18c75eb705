/*
 * Judges whether two renderings of one picture agree despite anti-aliasing differences, draws both
 * renderings for the corpus tests, and composes a review image. compareImages converts both images
 * to premultiplied ARGB and accepts a pixel outright when all channels are close; only otherwise
 * does it test the pixel against the other image's neighbourhood, in both directions, marking
 * failures red in a mask. agrees turns the counts into a verdict, and sideBySide reuses the mask.
 * drawWithEasel reads and renders the SVG in process, while drawWithRsvg runs rsvg-convert as a
 * child process and decodes its PNG output.
 */
#include "agreement.h"

#include <QFileInfo>
#include <QPainter>
#include <QProcess>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "renderer.h"
#include "svg.h"

namespace easel::corpus {

namespace {

using Channels = std::array<int, 4>;

// Order is red, green, blue, alpha; on a premultiplied image the colour channels already include
// alpha.
Channels channels(QRgb p) {
    return {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
}

// Whether each channel of `c` lies within `slack` of the range that `image`'s channels span
// in the square of `radius` around (x, y).
bool admits(const QImage& image, int x, int y, const Channels& c, int radius, int slack) {
    // lo starts at 255 and hi at 0 so the first pixel read sets both; the window is clipped at the
    // borders, so a corner pixel with radius 1 examines only 4 pixels.
    Channels lo{255, 255, 255, 255}, hi{0, 0, 0, 0};
    for (int sy = std::max(0, y - radius); sy <= std::min(image.height() - 1, y + radius); ++sy) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(sy));
        for (int sx = std::max(0, x - radius); sx <= std::min(image.width() - 1, x + radius); ++sx) {
            const Channels n = channels(line[sx]);
            for (int k = 0; k < 4; ++k) {
                lo[k] = std::min(lo[k], n[k]);
                hi[k] = std::max(hi[k], n[k]);
            }
        }
    }
    // Example: a neighbourhood whose red spans 100 to 180 with slack 40 admits red values from 60
    // to 220 and rejects 221.
    for (int k = 0; k < 4; ++k)
        if (c[k] < lo[k] - slack || c[k] > hi[k] + slack)
            return false;
    return true;
}

bool close(const Channels& a, const Channels& b, int slack) {
    for (int k = 0; k < 4; ++k)
        if (std::abs(a[k] - b[k]) > slack)
            return false;
    return true;
}

QImage premultiplied(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// 8-pixel squares alternating between light grey 236 and white.
QImage checkerboard(const QSize& size) {
    QImage board(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(board.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = ((x / 8 + y / 8) % 2) ? qRgb(236, 236, 236) : qRgb(255, 255, 255);
    }
    return board;
}

}  // namespace

Comparison compareImages(const QImage& reference, const QImage& candidate,
                         const Tolerance& tolerance) {
    Comparison result;
    const QImage ref = premultiplied(reference);
    // qint64 keeps the product of width and height from overflowing int on very large images.
    result.total = qint64(ref.width()) * ref.height();
    result.mask = QImage(ref.size(), QImage::Format_ARGB32_Premultiplied);
    result.mask.fill(Qt::transparent);
    result.sameSize = !candidate.isNull() && candidate.size() == ref.size();
    // A null or differently sized candidate counts every pixel as differing and paints the whole
    // reference-sized mask red.
    if (!result.sameSize) {
        result.differing = result.total;
        result.mask.fill(QColor(255, 0, 0));
        return result;
    }
    const QImage cand = premultiplied(candidate);
    for (int y = 0; y < ref.height(); ++y) {
        const auto* r = reinterpret_cast<const QRgb*>(ref.constScanLine(y));
        const auto* c = reinterpret_cast<const QRgb*>(cand.constScanLine(y));
        auto* m = reinterpret_cast<QRgb*>(result.mask.scanLine(y));
        for (int x = 0; x < ref.width(); ++x) {
            // Most pixels are close outright; the neighbourhoods are only looked at for the rest.
            const Channels rc = channels(r[x]), cc = channels(c[x]);
            if (close(rc, cc, tolerance.channel))
                continue;
            // Both directions are needed: a shape present in only one image fails one of the two
            // tests even when the other passes.
            if (admits(cand, x, y, rc, tolerance.shift, tolerance.channel) &&
                admits(ref, x, y, cc, tolerance.shift, tolerance.channel))
                continue;
            ++result.differing;
            // Disagreeing pixels are marked opaque red; all others stay transparent from the fill
            // above.
            m[x] = qRgb(255, 0, 0);
        }
    }
    return result;
}

bool agrees(const Comparison& comparison, const Tolerance& tolerance) {
    // Example: a 100 by 100 reference with fraction 0.004 allows at most 40 differing pixels; a
    // size mismatch never agrees.
    return comparison.sameSize &&
           double(comparison.differing) <= tolerance.fraction * double(comparison.total);
}

QImage sideBySide(const QImage& reference, const QImage& candidate, const Comparison& comparison) {
    const QSize cell = reference.size();
    const int gap = 4;
    // Three reference-sized cells separated by two 4-pixel gaps, which show the grey background.
    QImage out(cell.width() * 3 + gap * 2, cell.height(), QImage::Format_ARGB32_Premultiplied);
    out.fill(QColor(90, 90, 90));
    QPainter painter(&out);
    const QImage board = checkerboard(cell);
    for (int i = 0; i < 3; ++i)
        painter.drawImage(i * (cell.width() + gap), 0, board);
    painter.drawImage(0, 0, reference);
    if (!candidate.isNull())
        painter.drawImage(cell.width() + gap, 0, candidate.scaled(cell));
    // The reference faded, with the disagreeing pixels over it.
    const int third = 2 * (cell.width() + gap);
    painter.setOpacity(0.3);
    painter.drawImage(third, 0, reference);
    painter.setOpacity(1);
    // The mask is drawn at full opacity after opacity is reset, so its red stands out against the
    // faded reference.
    painter.drawImage(third, 0, comparison.mask);
    painter.end();
    return out;
}

QImage drawWithEasel(const QString& svgPath, const QSize& size, QString* error) {
    Document document;
    if (!readSvgFile(svgPath, &document, error))
        return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Maps the document's output area onto the pixel size, so the drawing fills the whole image.
    painter.setTransform(areaToDevice(outputArea(document), QSizeF(size)));
    renderDocument(document, painter);
    painter.end();
    return image;
}

QImage drawWithRsvg(const QString& svgPath, const QSize& size, QString* error) {
    QStringList args{"--format=png"};
    // An invalid size, such as a default-constructed QSize, omits both options and leaves
    // rsvg-convert at its natural size.
    if (size.isValid())
        args << QString("--width=%1").arg(size.width()) << QString("--height=%1").arg(size.height());
    args << QFileInfo(svgPath).absoluteFilePath();
    QProcess rsvg;
    rsvg.start("rsvg-convert", args);
    // Fails here when the program cannot be launched, for example when it is not installed.
    if (!rsvg.waitForStarted(10000)) {
        *error = "rsvg-convert cannot be started (scripts/setup installs librsvg2-bin)";
        return QImage();
    }
    if (!rsvg.waitForFinished(60000)) {
        rsvg.kill();
        rsvg.waitForFinished(5000);
        *error = "rsvg-convert did not finish within 60 s";
        return QImage();
    }
    const QByteArray png = rsvg.readAllStandardOutput();
    // A crash or nonzero exit discards any output and reports the trimmed standard error instead.
    if (rsvg.exitStatus() != QProcess::NormalExit || rsvg.exitCode() != 0) {
        *error = "rsvg-convert refused: " + QString::fromUtf8(rsvg.readAllStandardError()).trimmed();
        return QImage();
    }
    QImage image;
    if (!image.loadFromData(png, "PNG")) {
        *error = "rsvg-convert wrote no readable PNG";
        return QImage();
    }
    return image;
}

}  // namespace easel::corpus
