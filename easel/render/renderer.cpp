#include "renderer.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPdfWriter>
#include <QSaveFile>

#include <cmath>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "warp.h"

namespace easel {

using plugin::host::ColorKind;

namespace {

QColor colorOf(const plugin::host::Color& c, double opacity) {
    auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return QColor::fromRgbF(unit(c.red), unit(c.green), unit(c.blue), unit(opacity));
}

// Where a picture of `size` goes inside `frame` by SVG's preserveAspectRatio
// ("[defer] <align> [meet|slice]"); *slice says whether it overflows the frame.
QRectF fitPicture(const QRectF& frame, const QSizeF& size, const QString& aspect, bool* slice) {
    *slice = false;
    QStringList words = aspect.simplified().split(' ', Qt::SkipEmptyParts);
    if (!words.isEmpty() && words.front() == QLatin1String("defer"))
        words.removeFirst();
    const QString align = words.isEmpty() ? QStringLiteral("xMidYMid") : words.front();
    if (align == QLatin1String("none") || size.isEmpty())
        return frame;
    *slice = words.size() > 1 && words[1] == QLatin1String("slice");
    const double sx = frame.width() / size.width(), sy = frame.height() / size.height();
    const double scale = *slice ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF fitted = size * scale;
    auto offset = [&](const QString& key, double room) {
        if (align.contains(key + "Min"))
            return 0.0;
        if (align.contains(key + "Max"))
            return room;
        return room / 2;
    };
    return QRectF(frame.x() + offset("x", frame.width() - fitted.width()),
                  frame.y() + offset("Y", frame.height() - fitted.height()), fitted.width(),
                  fitted.height());
}

// Walks the document as it is drawn: painting with a QPainter, or measuring the extent of what
// would be painted.
class Painter {
public:
    Painter(const Document& doc, QPainter& painter) : doc_(doc), painter_(&painter) {
        // A quarter of a device pixel, in document points.
        const QTransform t = painter.combinedTransform();
        const double scale = std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
        tolerance_ = scale > 0 ? std::clamp(0.25 / scale, 1e-3, 1.0) : 0.25;
    }
    Painter(const Document& doc, QRectF* extent) : doc_(doc), extent_(extent), tolerance_(0.05) {}
    // Counting the painted pieces only: nothing is bent or drawn.
    explicit Painter(const Document& doc) : doc_(doc), counting_(true), tolerance_(1) {}

    // Draws only the pieces numbered first .. end - 1 in paint order.
    void limitPieces(long first, long end) {
        first_ = first;
        end_ = end;
    }
    long pieces() const { return piece_; }

    void drawLayers() {
        for (const Layer& layer : doc_.layers()) {
            if (layer.visible)
                drawMembers(layer.group);
        }
    }
    void drawArt(ArtId id);
    bool measured() const { return measured_; }

private:
    void drawMembers(ArtId id);
    void drawPath(const Art& art);
    void drawImage(const Art& art);
    void drawEnvelope(const Art& art);
    QPainterPath outline(const Art& art) const;
    // Measuring: adds what would be painted over `r` (document points), as far as the clips
    // around it let it show.
    void record(const QRectF& r);
    // Numbers the next painted piece; false when it is not to be drawn.
    bool takePiece() {
        const long k = piece_++;
        return !counting_ && k >= first_ && (end_ < 0 || k < end_);
    }

    const Document& doc_;
    QPainter* painter_ = nullptr;  // null while measuring
    QRectF* extent_ = nullptr;     // measuring: what would be painted so far
    bool measured_ = false;
    bool counting_ = false;
    long piece_ = 0;
    long first_ = 0;
    long end_ = -1;  // -1: no limit
    double tolerance_;
    // The envelopes being drawn, outermost first: geometry inside them is bent by each, the
    // innermost first.
    std::vector<const MeshMap*> bends_;
    // Measuring: the extent each clip around the art leaves, innermost last.
    std::vector<QRectF> clips_;
};

// An intersection that keeps rectangles of no width or height (straight lines).
std::optional<QRectF> overlap(const QRectF& a, const QRectF& b) {
    const double x0 = std::max(a.left(), b.left()), x1 = std::min(a.right(), b.right());
    const double y0 = std::max(a.top(), b.top()), y1 = std::min(a.bottom(), b.bottom());
    if (x0 > x1 || y0 > y1)
        return std::nullopt;
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

void Painter::record(const QRectF& r) {
    std::optional<QRectF> shown = r.normalized();
    if (!clips_.empty())
        shown = overlap(*shown, clips_.back());
    if (!shown)
        return;
    if (!measured_) {
        *extent_ = *shown;
        measured_ = true;
    } else {
        const QRectF& e = *extent_;
        *extent_ = QRectF(
            QPointF(std::min(e.left(), shown->left()), std::min(e.top(), shown->top())),
            QPointF(std::max(e.right(), shown->right()), std::max(e.bottom(), shown->bottom())));
    }
}

QPainterPath Painter::outline(const Art& art) const {
    PainterPathSink target;
    std::deque<WarpingSink> chain;
    PathSink* sink = &target;
    for (const MeshMap* map : bends_) {
        chain.emplace_back(*map, *sink, tolerance_);
        sink = &chain.back();
    }
    doc_.emitOutline(art.id, *sink);
    sink->flush();
    target.path().setFillRule(art.style.evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    return target.path();
}

void Painter::drawMembers(ArtId id) {
    const Art* group = doc_.art(id);
    if (!group)
        return;
    std::vector<const Art*> clipping;
    if (group->clipped) {
        for (ArtId m : group->members) {
            if (const Art* member = doc_.art(m); member && member->clipping)
                clipping.push_back(member);
        }
    }
    if (clipping.empty() || counting_) {
        for (ArtId m : group->members) {
            const Art* member = doc_.art(m);
            if (member && !(counting_ && member->clipping && !clipping.empty()))
                drawArt(m);
        }
        return;
    }
    QPainterPath clip = outline(*clipping.front());
    for (size_t k = 1; k < clipping.size(); ++k)
        clip = clip.united(outline(*clipping[k]));
    if (painter_) {
        painter_->save();
        painter_->setClipPath(clip, Qt::IntersectClip);
    } else {
        // Nothing shows outside the clip, nor outside the clips around it.
        std::optional<QRectF> shown = clip.boundingRect();
        if (!clips_.empty())
            shown = overlap(*shown, clips_.back());
        if (!shown)
            return;
        clips_.push_back(*shown);
    }
    for (ArtId m : group->members) {
        const Art* member = doc_.art(m);
        if (member && !member->clipping)
            drawArt(m);
    }
    if (painter_)
        painter_->restore();
    else
        clips_.pop_back();
}

void Painter::drawArt(ArtId id) {
    const Art* a = doc_.art(id);
    if (!a || a->hidden)
        return;
    switch (a->type) {
        case ArtType::Group:
            drawMembers(id);
            break;
        case ArtType::Path:
        case ArtType::CompoundPath:
            drawPath(*a);
            break;
        case ArtType::Placed:
        case ArtType::Raster:
            drawImage(*a);
            break;
        case ArtType::Envelope:
            drawEnvelope(*a);
            break;
        default:
            break;
    }
}

void Painter::drawPath(const Art& art) {
    const PathStyle& s = art.style;
    const bool fill = s.fillPaint && s.fill.kind != ColorKind::None;
    const bool stroke = s.strokePaint && s.stroke.kind != ColorKind::None && s.strokeWidth > 0;
    if (!fill && !stroke)
        return;
    if (!takePiece())
        return;
    const QPainterPath path = outline(art);
    if (fill) {
        if (painter_)
            painter_->fillPath(path, colorOf(s.fill, s.fillOpacity));
        else
            record(path.boundingRect());
    }
    if (stroke) {
        static constexpr Qt::PenCapStyle kCaps[] = {Qt::FlatCap, Qt::RoundCap, Qt::SquareCap};
        static constexpr Qt::PenJoinStyle kJoins[] = {Qt::MiterJoin, Qt::RoundJoin, Qt::BevelJoin};
        QPen pen(colorOf(s.stroke, s.strokeOpacity), s.strokeWidth);
        pen.setCapStyle(s.lineCap >= 0 && s.lineCap <= 2 ? kCaps[s.lineCap] : Qt::FlatCap);
        pen.setJoinStyle(s.lineJoin >= 0 && s.lineJoin <= 2 ? kJoins[s.lineJoin] : Qt::MiterJoin);
        // The document's limit is the miter's length over the stroke width, Qt's how far the
        // miter reaches from the joint in stroke widths: half as much.
        pen.setMiterLimit((s.miterLimit >= 1 ? s.miterLimit : 4) / 2);
        if (painter_)
            painter_->strokePath(path, pen);
        else
            record(QPainterPathStroker(pen).createStroke(path).boundingRect());
    }
}

void Painter::drawImage(const Art& art) {
    if (!takePiece())
        return;
    if (!painter_) {
        record(art.toDocument.mapRect(art.frame));
        return;
    }
    QImage picture;
    if (art.type == ArtType::Raster) {
        picture = QImage::fromData(art.data);
    } else if (QFileInfo(art.href).isAbsolute()) {
        // Only a readable local file; a URL or a missing link shows the placeholder.
        QImageReader reader(art.href);
        reader.setAutoTransform(true);
        picture = reader.read();
    }
    painter_->save();
    painter_->setTransform(art.toDocument, true);
    if (picture.isNull()) {
        const QRectF& f = art.frame;
        QPen pen(QColor(150, 150, 150));
        pen.setCosmetic(true);
        painter_->setPen(pen);
        painter_->setBrush(QColor(225, 225, 225));
        painter_->drawRect(f);
        painter_->drawLine(f.topLeft(), f.bottomRight());
        painter_->drawLine(f.topRight(), f.bottomLeft());
    } else {
        bool slice = false;
        const QRectF target = fitPicture(art.frame, picture.size(), art.aspect, &slice);
        if (slice)
            painter_->setClipRect(art.frame, Qt::IntersectClip);
        painter_->drawImage(target, picture);
    }
    painter_->restore();
}

void Painter::drawEnvelope(const Art& art) {
    const Art* meshArt = doc_.art(art.meshArt);
    const Art* contents = doc_.art(art.contents);
    if (!contents)
        return;
    if (!meshArt || meshArt->mesh.columns() < 1 || meshArt->mesh.rows() < 1 || counting_) {
        drawArt(art.contents);
        return;
    }
    bool empty = true;
    const Rect bounds = doc_.bounds(art.contents, &empty);
    if (empty || bounds.width() <= 0 || bounds.height() <= 0)
        return;
    const MeshMap map(meshArt->mesh, bounds);
    bends_.push_back(&map);
    drawArt(art.contents);
    bends_.pop_back();
}

}  // namespace

void renderDocument(const Document& document, QPainter& painter) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Painter(document, painter).drawLayers();
    painter.restore();
}

void renderArt(const Document& document, ArtId id, QPainter& painter, int part, int parts) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Painter draw(document, painter);
    if (parts > 1) {
        Painter count(document);
        count.drawArt(id);
        const long total = count.pieces();
        draw.limitPieces(total * part / parts, total * (part + 1) / parts);
    }
    draw.drawArt(id);
    painter.restore();
}

Rect paintedBounds(const Document& document, ArtId id, bool* empty) {
    QRectF extent;
    Painter measure(document, &extent);
    measure.drawArt(id);
    if (empty)
        *empty = !measure.measured();
    if (!measure.measured())
        return Rect{};
    return Rect{extent.left(), extent.top(), extent.right(), extent.bottom()};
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

QImage renderImage(const Document& document, const Rect& area, double dpi,
                   const QColor& background) {
    const QSize size = pictureSize(area, dpi);
    if (size.width() > 30000 || size.height() > 30000 || double(size.width()) * size.height() > 4e8)
        return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    image.fill(background);
    QPainter painter(&image);
    painter.setTransform(areaToDevice(area, size));
    renderDocument(document, painter);
    painter.end();
    return image;
}

bool writePngFile(const Document& document, const Rect& area, double dpi, const QString& path,
                  QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = QString("%1: cannot write: %2").arg(path, why);
        return false;
    };
    if (!(dpi > 0))
        return fail("the resolution must be above 0 dpi");
    const QImage image = renderImage(document, area, dpi);
    if (image.isNull()) {
        const QSize size = pictureSize(area, dpi);
        return fail(QString("a picture of %1 x %2 pixels is too large")
                        .arg(size.width())
                        .arg(size.height()));
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (!image.save(&file, "PNG")) {
        file.cancelWriting();
        return fail("the PNG could not be encoded");
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

bool writePdfFile(const Document& document, const Rect& area, const QString& path, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = QString("%1: cannot write: %2").arg(path, why);
        return false;
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    {
        QPdfWriter pdf(&file);
        pdf.setCreator(QStringLiteral("Easel"));
        pdf.setTitle(QFileInfo(path).completeBaseName());
        pdf.setResolution(1200);
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setPageSize(QPageSize(QSizeF(area.width(), area.height()), QPageSize::Point, QString(),
                                  QPageSize::ExactMatch));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            file.cancelWriting();
            return fail("the PDF could not be started");
        }
        painter.setTransform(areaToDevice(area, QSizeF(pdf.width(), pdf.height())));
        renderDocument(document, painter);
        painter.end();
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

}  // namespace easel
