#include "renderer.h"

#include <QFileInfo>
#include <QPainter>

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bent_outlines.h"
#include "blend_mode.h"
#include "box_fit.h"
#include "gradient_brush.h"
#include "kept_art.h"
#include "linked_picture.h"
#include "raster_warp.h"
#include "render_parts.h"
#include "stroke_bounds.h"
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
    const BoxFit fit = parseBoxFit(aspect);
    *slice = false;
    if (fit.none || size.isEmpty())
        return frame;
    *slice = fit.slice;
    const double scale = fit.scale(frame.width() / size.width(), frame.height() / size.height());
    const QSizeF fitted = size * scale;
    return QRectF(frame.x() + (frame.width() - fitted.width()) * fit.x,
                  frame.y() + (frame.height() - fitted.height()) * fit.y, fitted.width(),
                  fitted.height());
}

// Pixels per point of the pictures made for a painter: its own for pixel devices, print
// resolution (300 dpi) for vector ones (PDF).
bool drawsPixels(const QPainter& painter) {
    const int type = painter.device() ? painter.device()->devType() : 0;
    return type == QInternal::Image || type == QInternal::Pixmap || type == QInternal::Widget ||
           type == QInternal::OpenGL;
}

double pictureScale(const QPainter& painter) {
    const double deviceScale = linearScale(painter.combinedTransform());
    if (drawsPixels(painter) || deviceScale <= 0)
        return deviceScale > 0 ? deviceScale : 1;
    return 300.0 / 72;
}

// A point bent through envelopes given outermost first.
QPointF bendPoint(const std::vector<const MeshMap*>& bends, QPointF p) {
    for (auto it = bends.rbegin(); it != bends.rend(); ++it)
        p = (*it)->map(p);
    return p;
}

// The most pixels a picture made for drawing may have.
constexpr double kPictureLimit = 64e6;

// Walks the document as it is drawn: painting with a QPainter, or measuring the extent of what
// would be painted.
class Painter {
public:
    // Bent outlines come from `outlines`, and go there, when they serve this painter's
    // tolerance.
    Painter(const Document& doc, QPainter& painter, BentOutlines* outlines = nullptr)
        : doc_(doc), painter_(&painter), flatten_(drawsPixels(painter)) {
        tolerance_ = bendTolerance(linearScale(painter.combinedTransform()));
        if (outlines && outlines->serves(tolerance_)) {
            outlines_ = outlines;
            tolerance_ = outlines->tolerance();
        }
    }
    // Measuring bends to the tolerance of `outlines` when given, so that drawing uses what
    // measuring bent.
    Painter(const Document& doc, Rect* extent, BentOutlines* outlines = nullptr)
        : doc_(doc),
          extent_(extent),
          tolerance_(outlines ? outlines->tolerance() : 0.05),
          outlines_(outlines) {}
    void setBends(const std::vector<const MeshMap*>& bends) { bends_ = bends; }
    // Counting the painted pieces only: nothing is bent or drawn.
    explicit Painter(const Document& doc) : doc_(doc), counting_(true), tolerance_(1) {}

    // Draws only the pieces numbered first .. end - 1 in paint order.
    void limitPieces(long first, long end) {
        first_ = first;
        end_ = end;
    }
    long pieces() const { return piece_; }
    // Asked between pieces now and then; once it says yes, nothing more is drawn.
    void setStop(std::function<bool()> stop) { stop_ = std::move(stop); }
    bool stopped() const { return stopped_; }
    // The bounds of the contents of envelope `id`, known already.
    void knowBounds(ArtId id, const Rect& bounds) {
        knownId_ = id;
        knownBounds_ = bounds;
    }
    void knowBounds(const EnvelopeBounds* envelopes) { envelopes_ = envelopes; }
    void lookUpIn(const ArtTable* table) { table_ = table; }
    // Drawing only what reaches `band` (device pixels), for threads that each draw a band of
    // one picture: culled by the bounds of the kept outlines, a piece outside costs little.
    void limitToBand(const QRect& band) { band_ = band; }
    // Measuring only to bend into the outlines: nothing is recorded.
    void bendOnly() { bendOnly_ = true; }

    void drawLayers() {
        for (const Layer& layer : doc_.layers()) {
            if (layer.visible && layer.printed)
                drawMembers(layer.group);
        }
    }
    void drawArt(ArtId id);
    bool measured() const { return measured_; }

private:
    const Art* art(ArtId id) const { return table_ ? table_->art(id) : doc_.art(id); }
    void drawMembers(ArtId id);
    void drawPath(const Art& art);
    void drawImage(const Art& art);
    void drawEnvelope(const Art& art);
    void drawKept(const Art& art);
    // Bent art that cannot bend as vectors: its flat picture through the meshes, clipped to
    // `clip` (document points, bent) when given.
    void drawBentPicture(const Art& art, const QPainterPath* clip);
    // A group with an opacity below 1, a blend mode or isolated: its members drawn into a
    // layer, faded and blended as a whole.
    void drawLayer(const Art& group);
    void drawMembersPlain(const Art& group);
    // Pictures made for the device: their pixels per device pixel (k), a box of them clipped
    // to the device (empty when too large), and drawing one with its corner at `origin`.
    double pictureFactor() const;
    QRect onDevice(QRect box, double k) const;
    void drawDevicePicture(const QImage& picture, const QPoint& origin, double k, double opacity,
                           QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver);
    // What `feed` gives, bent through the envelopes being drawn; with `closed`, its open
    // subpaths are closed first, as a fill closes them, so that the closing sides bend too.
    QPainterPath bent(const std::function<void(PathSink&)>& feed, bool closed = false) const;
    void bendInto(PathSink& target, const std::function<void(PathSink&)>& feed,
                  bool closed = false) const;
    // The art's outline as its fill (and a clip) covers it, or as its stroke follows it.
    QPainterPath outline(const Art& art, bool filled = true) const;
    // The same bent and kept in the outlines, which must be given, as must envelopes.
    const PathRecording& keptOutline(const Art& art, bool filled) const;
    // The outline of a rectangle of a user space, bent.
    QPainterPath frameOutline(const QRectF& frame, const QTransform& toDocument) const;
    // Measuring: adds what would be painted over `r` (document points), as far as the clips
    // around it let it show.
    void record(const QRectF& r);
    // Drawing a band: whether what `art` paints may reach it; true when it cannot be told
    // without bending.
    bool reachesBand(const Art& art, bool fill, bool stroke) const;
    // Numbers the next painted piece; false when it is not to be drawn.
    bool takePiece() {
        const long k = piece_++;
        if (counting_ || k < first_ || (end_ >= 0 && k >= end_))
            return false;
        // Asking costs little beside bending a path, but not nothing.
        if (stop_ && (k - first_) % kStopInterval == 0 && stop_())
            stopped_ = true;
        return !stopped_;
    }
    static constexpr long kStopInterval = 16;
    // Whether every piece of the run is drawn: the rest of the walk would draw nothing.
    bool pastEnd() const { return end_ >= 0 && piece_ >= end_; }

    const Document& doc_;
    QPainter* painter_ = nullptr;  // null while measuring
    // Measuring: what would be painted so far, kept by its edges so that measurements in
    // runs unite to exactly the measurement made whole.
    Rect* extent_ = nullptr;
    bool measured_ = false;
    bool counting_ = false;
    long piece_ = 0;
    long first_ = 0;
    long end_ = -1;  // -1: no limit
    std::function<bool()> stop_;
    bool stopped_ = false;
    ArtId knownId_ = kNoArt;
    Rect knownBounds_;
    const EnvelopeBounds* envelopes_ = nullptr;
    const ArtTable* table_ = nullptr;
    QRect band_;
    bool bendOnly_ = false;
    double tolerance_;
    // Painting pixels: freshly bent outlines reach the painter as straight sides.
    bool flatten_ = false;
    BentOutlines* outlines_ = nullptr;
    // The envelopes being drawn, outermost first: geometry inside them is bent by each, the
    // innermost first.
    std::vector<const MeshMap*> bends_;
    // Measuring: the extent each clip around the art leaves, innermost last.
    std::vector<QRectF> clips_;
};

// Whether a fill's outline is the stroke's: with every subpath closed already, bending for a
// fill closes nothing more, and one bend serves both.
bool everySubpathClosed(const Document& doc, const Art& art) {
    if (art.type == ArtType::Path)
        return art.closed || art.anchors.empty();
    for (ArtId m : art.members)
        if (const Art* part = doc.art(m);
            part && part->type == ArtType::Path && !part->closed && !part->anchors.empty())
            return false;
    return true;
}

// An intersection that keeps rectangles of no width or height (straight lines).
std::optional<QRectF> overlap(const QRectF& a, const QRectF& b) {
    const double x0 = std::max(a.left(), b.left()), x1 = std::min(a.right(), b.right());
    const double y0 = std::max(a.top(), b.top()), y1 = std::min(a.bottom(), b.bottom());
    if (x0 > x1 || y0 > y1)
        return std::nullopt;
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

void Painter::record(const QRectF& r) {
    if (bendOnly_)
        return;
    std::optional<QRectF> shown = r.normalized();
    if (!clips_.empty())
        shown = overlap(*shown, clips_.back());
    if (!shown)
        return;
    const Rect edges{shown->left(), shown->top(), shown->right(), shown->bottom()};
    if (!measured_) {
        *extent_ = edges;
        measured_ = true;
    } else {
        Rect& e = *extent_;
        e = Rect{std::min(e.x0, edges.x0), std::min(e.y0, edges.y0), std::max(e.x1, edges.x1),
                 std::max(e.y1, edges.y1)};
    }
}

bool Painter::reachesBand(const Art& art, bool fill, bool stroke) const {
    std::optional<QRectF> reach;
    auto add = [&](const QRectF& r) { reach = reach ? reach->united(r) : r; };
    if (bends_.empty()) {
        bool empty = true;
        const Rect r = doc_.bounds(art.id, &empty);
        if (empty)
            return true;
        add(QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1)));
    } else {
        // Bent, a fill covers the closed outline and a stroke follows the open one.
        const int depth = static_cast<int>(bends_.size());
        for (const bool closed : {true, false}) {
            if (!(closed ? fill || !stroke : stroke))
                continue;
            const PathRecording* kept =
                outlines_ ? outlines_->find(art.id, depth, closed) : nullptr;
            if (!kept)
                return true;
            add(kept->controlBounds());
        }
    }
    if (stroke) {
        // As far as a miter or a square cap can reach.
        const double limit = art.style.miterLimit >= 1 ? art.style.miterLimit : 4;
        const double pad = art.style.strokeWidth / 2 * std::max(limit, std::sqrt(2.0));
        reach = reach->adjusted(-pad, -pad, pad, pad);
    }
    const QRectF device = painter_->combinedTransform().mapRect(*reach).adjusted(-2, -2, 2, 2);
    return device.intersects(QRectF(band_));
}

void Painter::bendInto(PathSink& target, const std::function<void(PathSink&)>& feed,
                       bool closed) const {
    std::deque<WarpingSink> chain;
    PathSink* sink = &target;
    for (const MeshMap* map : bends_) {
        chain.emplace_back(*map, *sink, tolerance_);
        sink = &chain.back();
    }
    if (closed && !bends_.empty()) {
        ClosingSink closing(*sink);
        feed(closing);
        closing.flush();
    } else {
        feed(*sink);
        sink->flush();
    }
}

QPainterPath Painter::bent(const std::function<void(PathSink&)>& feed, bool closed) const {
    PainterPathSink target;
    if (flatten_ && !bends_.empty()) {
        FlatteningSink lines(target, tolerance_);
        bendInto(lines, feed, closed);
    } else {
        bendInto(target, feed, closed);
    }
    return target.path();
}

const PathRecording& Painter::keptOutline(const Art& art, bool filled) const {
    const int depth = static_cast<int>(bends_.size());
    if (const PathRecording* kept = outlines_->find(art.id, depth, filled))
        return *kept;
    PathRecording recording;
    bendInto(
        recording, [&](PathSink& sink) { doc_.emitOutline(art.id, sink); }, filled);
    return outlines_->keep(art.id, depth, filled, std::move(recording));
}

QPainterPath Painter::outline(const Art& art, bool filled) const {
    QPainterPath path;
    if (outlines_ && !bends_.empty()) {
        PainterPathSink target;
        const PathRecording& kept = keptOutline(art, filled);
        if (flatten_) {
            FlatteningSink lines(target, tolerance_);
            kept.replay(lines);
        } else {
            kept.replay(target);
        }
        path = std::move(target.path());
    } else {
        path = bent([&](PathSink& sink) { doc_.emitOutline(art.id, sink); }, filled);
    }
    path.setFillRule(art.style.evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    return path;
}

void Painter::drawMembers(ArtId id) {
    const Art* group = art(id);
    if (!group)
        return;
    // Counted as it is drawn, so that the runs of a drawing in parts meet exactly.
    const bool layer = group->opacity < 1 || group->isolated || !group->blend.isEmpty();
    if (layer && (painter_ || counting_)) {
        drawLayer(*group);
        return;
    }
    drawMembersPlain(*group);
}

double Painter::pictureFactor() const {
    return pictureScale(*painter_) / std::max(1e-9, linearScale(painter_->combinedTransform()));
}

QRect Painter::onDevice(QRect box, double k) const {
    if (painter_->device())
        box &= QRect(0, 0, static_cast<int>(std::ceil(painter_->device()->width() * k)),
                     static_cast<int>(std::ceil(painter_->device()->height() * k)));
    if (double(box.width()) * box.height() > kPictureLimit)
        return QRect();
    return box;
}

void Painter::drawDevicePicture(const QImage& picture, const QPoint& origin, double k,
                                double opacity, QPainter::CompositionMode mode) {
    painter_->save();
    painter_->setOpacity(painter_->opacity() * opacity);
    painter_->setCompositionMode(mode);
    // Pixels of the picture straight onto the device, whatever window the painter has.
    painter_->setWorldTransform(
        QTransform::fromTranslate(origin.x(), origin.y()) * QTransform::fromScale(1 / k, 1 / k) *
        painter_->combinedTransform().inverted() * painter_->worldTransform());
    painter_->drawImage(QPointF(0, 0), picture);
    painter_->restore();
}

void Painter::drawLayer(const Art& group) {
    // A group drawn as one layer is one piece: its members cannot be split between runs.
    if (group.opacity <= 0 || !takePiece())
        return;
    Rect extent;
    Painter measure(doc_, &extent, outlines_);
    measure.setBends(bends_);
    measure.drawMembersPlain(group);
    if (!measure.measured())
        return;
    const double k = pictureFactor();
    const QTransform toPixels = painter_->combinedTransform() * QTransform::fromScale(k, k);
    const QRectF measured(QPointF(extent.x0, extent.y0), QPointF(extent.x1, extent.y1));
    QRect box = toPixels.mapRect(measured).toAlignedRect().adjusted(-2, -2, 2, 2);
    box = onDevice(box, k);
    if (box.isEmpty())
        return;
    QImage layer(box.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHints(painter_->renderHints());
        lp.setTransform(toPixels * QTransform::fromTranslate(-box.x(), -box.y()));
        Painter inner(doc_, lp, outlines_);
        inner.setBends(bends_);
        inner.drawMembersPlain(group);
    }
    drawDevicePicture(layer, box.topLeft(), k, group.opacity,
                      compositionMode(group.blend).value_or(QPainter::CompositionMode_SourceOver));
}

void Painter::drawMembersPlain(const Art& groupArt) {
    const Art* group = &groupArt;
    std::vector<const Art*> clipping;
    if (group->clipped) {
        for (ArtId m : group->members) {
            if (const Art* member = art(m); member && member->clipping)
                clipping.push_back(member);
        }
    }
    if (clipping.empty() || counting_) {
        for (ArtId m : group->members) {
            if (stopped_ || pastEnd())
                return;
            const Art* member = art(m);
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
        if (stopped_ || pastEnd())
            break;
        const Art* member = art(m);
        if (member && !member->clipping)
            drawArt(m);
    }
    if (painter_)
        painter_->restore();
    else
        clips_.pop_back();
}

void Painter::drawArt(ArtId id) {
    const Art* a = art(id);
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
        case kKeptArt:
            drawKept(*a);
            break;
        default:
            break;
    }
}

QPainterPath Painter::frameOutline(const QRectF& frame, const QTransform& toDocument) const {
    return bent([&](PathSink& sink) {
        const QPolygonF corners = toDocument.map(QPolygonF(frame));
        sink.moveTo(corners[0]);
        for (int k = 1; k < 4; ++k)
            sink.lineTo(corners[k]);
        sink.closePath();
    });
}

void Painter::drawBentPicture(const Art& art, const QPainterPath* clip) {
    const double ppp = pictureScale(*painter_);
    Rect area;
    const QImage picture = bentPicture(doc_, art.id, bends_, ppp, &area);
    if (picture.isNull())
        return;
    painter_->save();
    if (clip)
        painter_->setClipPath(*clip, Qt::IntersectClip);
    painter_->setTransform(QTransform(1 / ppp, 0, 0, -1 / ppp, area.x0, area.y1), true);
    painter_->drawImage(QPointF(0, 0), picture);
    painter_->restore();
}

void Painter::drawKept(const Art& art) {
    if (art.frame.isEmpty() || !takePiece())
        return;
    if (!bends_.empty()) {
        if (painter_)
            drawBentPicture(art, nullptr);
        else
            record(frameOutline(art.frame, art.toDocument).boundingRect());
        return;
    }
    if (!painter_) {
        record(art.toDocument.mapRect(art.frame));
        return;
    }
    const double k = pictureFactor();
    const QTransform toPixels =
        art.toDocument * painter_->combinedTransform() * QTransform::fromScale(k, k);
    QRect box = toPixels.mapRect(art.frame).toAlignedRect().adjusted(-1, -1, 1, 1);
    box = onDevice(box, k);
    if (box.isEmpty())
        return;
    QImage picture(box.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    if (!easel::drawKept(art.source, art.defs,
                         toPixels * QTransform::fromTranslate(-box.x(), -box.y()), &picture))
        return;
    drawDevicePicture(picture, box.topLeft(), k, 1);
}

void Painter::drawPath(const Art& art) {
    const PathStyle& s = art.style;
    const bool fill = s.fillPaint && s.fill.kind != ColorKind::None;
    const bool stroke = s.strokePaint && s.stroke.kind != ColorKind::None && s.strokeWidth > 0;
    if (!fill && !stroke)
        return;
    if (!takePiece() || (painter_ && !band_.isNull() && !reachesBand(art, fill, stroke)))
        return;
    if (painter_ && !bends_.empty() && bendsAsPicture(art)) {
        // A fill alone is clipped to its bent outline; a stroke reaches outside it.
        if (stroke) {
            drawBentPicture(art, nullptr);
        } else {
            const QPainterPath clip = outline(art);
            drawBentPicture(art, &clip);
        }
        return;
    }
    if (bendOnly_) {
        // Only what drawing takes from the outlines: no path is built.
        if (outlines_ && !bends_.empty()) {
            keptOutline(art, !stroke);
            if (fill && stroke && !everySubpathClosed(doc_, art))
                keptOutline(art, true);
        }
        return;
    }
    const QPainterPath path = outline(art, !stroke);
    const Paints& paints = art.paints;
    if (fill) {
        // Bent, a fill and a stroke differ where a subpath is open.
        const QPainterPath area =
            stroke && !bends_.empty() && !everySubpathClosed(doc_, art) ? outline(art, true) : path;
        if (painter_) {
            if (paints.fill.kind != Gradient::None)
                painter_->fillPath(area, gradientBrush(paints.fill, s.fillOpacity));
            else
                painter_->fillPath(area, colorOf(s.fill, s.fillOpacity));
        } else {
            record(area.boundingRect());
        }
    }
    if (stroke) {
        static constexpr Qt::PenCapStyle kCaps[] = {Qt::FlatCap, Qt::RoundCap, Qt::SquareCap};
        // SVG bevels a miter longer than its limit; Qt's plain miter would cut it off at the limit.
        static constexpr Qt::PenJoinStyle kJoins[] = {Qt::SvgMiterJoin, Qt::RoundJoin,
                                                      Qt::BevelJoin};
        QPen pen(colorOf(s.stroke, s.strokeOpacity), s.strokeWidth);
        pen.setCapStyle(s.lineCap >= 0 && s.lineCap <= 2 ? kCaps[s.lineCap] : Qt::FlatCap);
        pen.setJoinStyle(s.lineJoin >= 0 && s.lineJoin <= 2 ? kJoins[s.lineJoin]
                                                            : Qt::SvgMiterJoin);
        // The document's limit is the miter's length over the stroke width, as Qt's SVG miter
        // takes it.
        pen.setMiterLimit(s.miterLimit >= 1 ? s.miterLimit : 4);
        if (paints.stroke.kind != Gradient::None)
            pen.setBrush(gradientBrush(paints.stroke, s.strokeOpacity));
        if (!paints.dashes.empty()) {
            // Qt measures dashes in stroke widths.
            QVector<qreal> pattern;
            for (double d : paints.dashes)
                pattern << std::max(d, 0.0) / s.strokeWidth;
            pen.setDashPattern(pattern);
            pen.setDashOffset(paints.dashOffset / s.strokeWidth);
        }
        if (painter_)
            painter_->strokePath(path, pen);
        else
            record(
                strokeBounds(path, {s.strokeWidth, pen.capStyle(), pen.joinStyle(),
                                    s.miterLimit >= 1 ? s.miterLimit : 4, !paints.dashes.empty()}));
    }
}

void Painter::drawImage(const Art& art) {
    if (!takePiece())
        return;
    if (!bends_.empty()) {
        const QPainterPath clip = frameOutline(art.frame, art.toDocument);
        if (painter_)
            drawBentPicture(art, &clip);
        else
            record(clip.boundingRect());
        return;
    }
    if (!painter_) {
        record(art.toDocument.mapRect(art.frame));
        return;
    }
    QImage picture;
    QSizeF pictureSize;
    LinkedPicture linked;
    if (art.type == ArtType::Raster) {
        picture = QImage::fromData(art.data);
        pictureSize = picture.size();
    } else if (QFileInfo(art.href).isAbsolute()) {
        // Only a readable local file; a URL or a missing link shows the placeholder.
        linked = readLinkedPicture(art.href);
        pictureSize = linked.size;
    }
    painter_->save();
    painter_->setTransform(art.toDocument, true);
    bool slice = false;
    const QRectF target = fitPicture(art.frame, pictureSize, art.aspect, &slice);
    // A linked drawing is drawn at its own size and scaled, as librsvg draws one.
    if (linked.status == ReadStatus::Read &&
        double(linked.size.width()) * linked.size.height() <= kPictureLimit)
        picture = drawLinkedPicture(linked);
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
        if (slice)
            painter_->setClipRect(art.frame, Qt::IntersectClip);
        painter_->drawImage(target, picture);
    }
    painter_->restore();
}

void Painter::drawEnvelope(const Art& art) {
    const Art* meshArt = this->art(art.meshArt);
    const Art* contents = this->art(art.contents);
    if (!contents)
        return;
    if (!meshArt || meshArt->mesh.columns() < 1 || meshArt->mesh.rows() < 1 || counting_) {
        drawArt(art.contents);
        return;
    }
    bool empty = true;
    Rect bounds;
    const auto known = envelopes_ ? envelopes_->find(art.id) : EnvelopeBounds::const_iterator();
    if (art.id == knownId_) {
        bounds = knownBounds_;
        empty = false;
    } else if (envelopes_ && known != envelopes_->end()) {
        empty = !known->second;
        bounds = known->second.value_or(Rect{});
    } else {
        bounds = doc_.bounds(art.contents, &empty);
    }
    if (empty || bounds.width() <= 0 || bounds.height() <= 0)
        return;
    const MeshMap map(meshArt->mesh, bounds);
    bends_.push_back(&map);
    drawArt(art.contents);
    bends_.pop_back();
}

}  // namespace

bool bendsAsPicture(const Art& art) {
    switch (art.type) {
        case ArtType::Placed:
        case ArtType::Raster:
        case kKeptArt:
            return true;
        case ArtType::Path:
        case ArtType::CompoundPath:
            return (art.style.fillPaint && art.paints.fill.kind != Gradient::None) ||
                   (art.style.strokePaint && art.paints.stroke.kind != Gradient::None);
        default:
            return false;
    }
}

QImage bentPicture(const Document& document, ArtId id, const std::vector<const MeshMap*>& bends,
                   double pixelsPerPoint, Rect* area) {
    bool empty = true;
    const Rect flat = paintedBounds(document, id, &empty);
    if (empty || flat.width() <= 0 || flat.height() <= 0 || !(pixelsPerPoint > 0))
        return QImage();
    const QRectF flatArea(flat.x0, flat.y0, flat.width(), flat.height());
    const PointMap bend = [&](const QPointF& p) { return bendPoint(bends, p); };
    // Document (y up) to pixels (y down) at the given scale; the box then says where.
    const QTransform scale(pixelsPerPoint, 0, 0, -pixelsPerPoint, 0, 0);
    const QRect box = bentPixelBounds(flatArea, bend, scale);
    const QSize flatSize = pictureSize(flat, pixelsPerPoint * 72);
    if (box.isEmpty() || double(box.width()) * box.height() > kPictureLimit ||
        double(flatSize.width()) * flatSize.height() > kPictureLimit)
        return QImage();
    QImage source(flatSize, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::transparent);
    {
        QPainter sp(&source);
        sp.setRenderHint(QPainter::Antialiasing);
        sp.setRenderHint(QPainter::SmoothPixmapTransform);
        sp.setTransform(areaToDevice(flat, flatSize));
        Painter(document, sp).drawArt(id);
    }
    QImage target(box.size(), QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    warpPicture(source, flatArea, bend, scale * QTransform::fromTranslate(-box.x(), -box.y()),
                &target);
    const int dpm = static_cast<int>(std::lround(pixelsPerPoint * 72 / 0.0254));
    target.setDotsPerMeterX(dpm);
    target.setDotsPerMeterY(dpm);
    *area = Rect{box.left() / pixelsPerPoint, -(box.top() + box.height()) / pixelsPerPoint,
                 (box.left() + box.width()) / pixelsPerPoint, -box.top() / pixelsPerPoint};
    return target;
}

void renderDocument(const Document& document, QPainter& painter, BentOutlines* outlines) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Painter(document, painter, outlines).drawLayers();
    painter.restore();
}

long countPieces(const Document& document, ArtId id) {
    Painter count(document);
    count.drawArt(id);
    return count.pieces();
}

bool renderArt(const Document& document, ArtId id, QPainter& painter, const ArtRun& run) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Painter draw(document, painter);
    draw.setStop(run.stop);
    if (run.contentsBounds)
        draw.knowBounds(id, *run.contentsBounds);
    if (run.parts > 1) {
        const long total = run.pieces >= 0 ? run.pieces : countPieces(document, id);
        draw.limitPieces(total * run.part / run.parts, total * (run.part + 1) / run.parts);
    }
    draw.drawArt(id);
    painter.restore();
    return !draw.stopped();
}

bool renderArt(const Document& document, ArtId id, QPainter& painter, int part, int parts,
               std::function<bool()> stop) {
    ArtRun run;
    run.part = part;
    run.parts = parts;
    run.stop = std::move(stop);
    return renderArt(document, id, painter, run);
}

Rect paintedBounds(const Document& document, ArtId id, bool* empty, BentOutlines* outlines) {
    if (outlines)
        return paintedBoundsInParallel(document, id, empty, *outlines);
    Rect extent;
    Painter measure(document, &extent);
    measure.drawArt(id);
    if (empty)
        *empty = !measure.measured();
    return measure.measured() ? extent : Rect{};
}

ArtTable::ArtTable(const Document& document) : document_(document) {
    const auto& arts = document.state().arts;
    // Ids are handed out in turn: a table as long as the largest, unless they are sparse.
    if (arts.empty() || arts.rbegin()->first > 4 * arts.size() + 1024)
        return;
    table_.resize(arts.rbegin()->first + 1, nullptr);
    for (const auto& [id, art] : arts)
        table_[id] = &art;
}

EnvelopeBounds envelopeBounds(const Document& document) {
    EnvelopeBounds bounds;
    for (const auto& [id, art] : document.state().arts) {
        if (art.type != ArtType::Envelope)
            continue;
        bool empty = true;
        const Rect r = document.bounds(art.contents, &empty);
        bounds[id] = empty ? std::nullopt : std::optional<Rect>(r);
    }
    return bounds;
}

long countWalkPieces(const Document& document, ArtId id) {
    Painter count(document);
    if (id == kNoArt)
        count.drawLayers();
    else
        count.drawArt(id);
    return count.pieces();
}

std::optional<Rect> measureRun(const Document& document, const WalkRun& run, BentOutlines& outlines,
                               bool bendOnly) {
    Rect extent;
    Painter measure(document, &extent, &outlines);
    measure.limitPieces(run.first, run.end);
    measure.knowBounds(run.envelopes);
    measure.lookUpIn(run.table);
    if (bendOnly)
        measure.bendOnly();
    if (run.id == kNoArt)
        measure.drawLayers();
    else
        measure.drawArt(run.id);
    if (!measure.measured())
        return std::nullopt;
    return extent;
}

void renderBand(const Document& document, QPainter& painter, BentOutlines* outlines,
                const WalkRun& walk) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Painter draw(document, painter, outlines);
    draw.knowBounds(walk.envelopes);
    draw.lookUpIn(walk.table);
    draw.limitToBand(QRect(0, 0, painter.device()->width(), painter.device()->height()));
    draw.drawLayers();
    painter.restore();
}

}  // namespace easel
