// Pictures of a document: the area they show, their size, and how they are made on every core.
// Measuring splits the art's pieces into runs, each bending into an outlines shard of its own;
// a picture is first bent whole that way, then drawn in bands of rows, each band drawing the
// pieces that reach it in paint order. The bands share no pixel and the outlines are those one
// thread would bend, so what comes out is what one thread would make.

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bent_outlines.h"
#include "png_encoder.h"
#include "render_parts.h"
#include "renderer.h"
#include "whole_file.h"
#include "worker_pool.h"

namespace easel {

namespace {

// Pieces a run is given at the least: below that, starting a thread costs more than it saves.
constexpr long kPiecesPerRun = 256;
// Runs and bands per thread, so that threads that finish early take over what is left.
constexpr int kShareOfThread = 2;
// Rows drawn above and below a band and thrown away.
constexpr int kBandMargin = 8;

int runCount(long pieces) {
    if (workerCount() < 2)
        return 1;
    return static_cast<int>(
        std::clamp<long>(pieces / kPiecesPerRun, 1, workerCount() * kShareOfThread));
}

// Measures (or only bends, with `bendOnly`) the walk over `id` in runs on all cores, keeping
// the outlines bent in `outlines` as one run would have.
std::optional<Rect> measureInRuns(const Document& document, const WalkRun& walk,
                                  BentOutlines& outlines, bool bendOnly) {
    const ArtId id = walk.id;
    const long pieces = countWalkPieces(document, id);
    const int runs = runCount(pieces);
    if (runs == 1)
        return measureRun(document, walk, outlines, bendOnly);
    std::vector<BentOutlines> shards(static_cast<size_t>(runs),
                                     BentOutlines(outlines.tolerance(), &outlines));
    std::vector<std::optional<Rect>> found(static_cast<size_t>(runs));
    runInParallel(runs, [&](int k) {
        // The last run takes whatever the count missed: drawing counts a faded group as one
        // piece, where measuring goes through its members.
        WalkRun run = walk;
        run.first = pieces * k / runs;
        run.end = k + 1 == runs ? -1 : pieces * (k + 1) / runs;
        found[static_cast<size_t>(k)] =
            measureRun(document, run, shards[static_cast<size_t>(k)], bendOnly);
    });
    std::optional<Rect> extent;
    for (int k = 0; k < runs; ++k) {
        outlines.merge(std::move(shards[static_cast<size_t>(k)]));
        if (const std::optional<Rect>& r = found[static_cast<size_t>(k)]) {
            bool empty = !extent;
            Rect united = extent.value_or(Rect{});
            unite(united, empty, *r);
            extent = united;
        }
    }
    return extent;
}

}  // namespace

Rect paintedBoundsInParallel(const Document& document, ArtId id, bool* empty,
                             BentOutlines& outlines) {
    const EnvelopeBounds envelopes = envelopeBounds(document);
    const ArtTable table(document);
    const std::optional<Rect> extent =
        measureInRuns(document, WalkRun{id, 0, -1, &envelopes, &table}, outlines, false);
    if (empty)
        *empty = !extent;
    return extent.value_or(Rect{});
}

QImage renderImage(const Document& document, const Rect& area, double dpi, const QColor& background,
                   BentOutlines* outlines) {
    const QSize size = pictureSize(area, dpi);
    if (size.width() > 30000 || size.height() > 30000 || double(size.width()) * size.height() > 4e8)
        return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    image.fill(background);
    const QTransform toDevice = areaToDevice(area, size);
    const int bands = std::min(size.height(), runCount(countWalkPieces(document, kNoArt)));
    if (bands <= 1) {
        QPainter painter(&image);
        painter.setTransform(toDevice);
        renderDocument(document, painter, outlines);
        return image;
    }
    // Bands tell what reaches them by the bent outlines, so everything is bent first, the
    // outlines of the job's tolerance kept for the job.
    const double tolerance = bendTolerance(linearScale(toDevice));
    BentOutlines own(tolerance);
    BentOutlines& bent = outlines && outlines->serves(tolerance) ? *outlines : own;
    const EnvelopeBounds envelopes = envelopeBounds(document);
    const ArtTable table(document);
    const WalkRun walk{kNoArt, 0, -1, &envelopes, &table};
    measureInRuns(document, walk, bent, true);
    uchar* const pixels = image.bits();
    runInParallel(bands, [&](int k) {
        const int top = size.height() * k / bands, end = size.height() * (k + 1) / bands;
        // Drawn with a margin of rows: lines cut at the edge of a device end there as at their
        // end, so the band's own rows must lie away from the edges.
        const int from = std::max(0, top - kBandMargin);
        const int to = std::min(size.height(), end + kBandMargin);
        // A band of its own, cleared as the picture was: the picture's rows around it are
        // being written by the bands next to it.
        QImage band(size.width(), to - from, image.format());
        band.fill(background);
        {
            BentOutlines shard(bent.tolerance(), &bent);
            QPainter painter(&band);
            painter.setTransform(toDevice * QTransform::fromTranslate(0, -from));
            renderBand(document, painter, &shard, walk);
        }
        // Each band writes its own rows only.
        for (int y = top; y < end; ++y)
            std::memcpy(pixels + static_cast<qsizetype>(y) * image.bytesPerLine(),
                        band.constScanLine(y - from), static_cast<size_t>(band.bytesPerLine()));
    });
    return image;
}

bool writePngFile(const Document& document, const Rect& area, double dpi, const QString& path,
                  QString* error, const QColor& background, BentOutlines* outlines) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = QString("%1: cannot write: %2").arg(path, why);
        return false;
    };
    if (!(dpi > 0))
        return fail("the resolution must be above 0 dpi");
    const QImage image = renderImage(document, area, dpi, background, outlines);
    if (image.isNull()) {
        const QSize size = pictureSize(area, dpi);
        return fail(QString("a picture of %1 x %2 pixels is too large")
                        .arg(size.width())
                        .arg(size.height()));
    }
    return writePngImage(image, path, error);
}

bool writePngImage(const QImage& image, const QString& path, QString* error) {
    const QByteArray png = encodePng(image);
    if (png.isEmpty()) {
        if (error)
            *error = QString("%1: cannot write: the PNG could not be encoded").arg(path);
        return false;
    }
    return writeWholeFile(path, png, error);
}

Rect outputArea(const Document& document) {
    const auto& boards = document.artboards();
    const int active = document.activeArtboard();
    if (active >= 0 && active < static_cast<int>(boards.size()))
        return boards[active].bounds.normalised();
    if (!boards.empty())
        return boards.front().bounds.normalised();
    Rect area;
    bool empty = true;
    for (const Layer& layer : document.layers()) {
        if (!layer.visible)
            continue;
        bool layerEmpty = true;
        const Rect b = document.bounds(layer.group, &layerEmpty);
        if (!layerEmpty)
            unite(area, empty, b);
    }
    if (empty || area.width() <= 0 || area.height() <= 0)
        return Rect{0, 0, 612, 792};
    return area;
}

QTransform areaToDevice(const Rect& area, const QSizeF& size) {
    const double sx = area.width() > 0 ? size.width() / area.width() : 1;
    const double sy = area.height() > 0 ? size.height() / area.height() : 1;
    return QTransform(sx, 0, 0, -sy, -area.x0 * sx, area.y1 * sy);
}

QSize pictureSize(const Rect& area, double dpi) {
    auto pixels = [&](double points) {
        const double n = std::round(points * dpi / 72);
        return n >= 1 && n < 1e9 ? static_cast<int>(n) : (n >= 1e9 ? 1000000000 : 1);
    };
    return QSize(pixels(area.width()), pixels(area.height()));
}

}  // namespace easel
