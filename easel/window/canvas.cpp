#include "canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>

#include "renderer.h"

namespace easel {

namespace {

// Room around the drawing, in pixels, so that the artboard's outline stays visible.
constexpr double kMargin = 12;
// How far from a path's outline a click still hits it, in pixels.
constexpr double kHitTolerance = 3;

QRectF toQRect(const Rect& r) {
    const Rect n = r.normalised();
    return QRectF(QPointF(n.x0, n.y0), QPointF(n.x1, n.y1));
}

Rect fromQRect(const QRectF& r) {
    return Rect{r.left(), r.top(), r.right(), r.bottom()};
}

// Everything worth seeing: every artboard and whatever visible art lies outside them.
Rect viewArea(const Document& document) {
    QRectF area;
    for (const Artboard& board : document.artboards())
        area |= toQRect(board.bounds);
    for (const Layer& layer : document.layers()) {
        if (!layer.visible)
            continue;
        bool empty = true;
        const Rect painted = paintedBounds(document, layer.group, &empty);
        if (!empty)
            area |= toQRect(painted);
    }
    if (area.isEmpty())
        return outputArea(document);
    return fromQRect(area);
}

}  // namespace

Canvas::Canvas(QWidget* parent) : QWidget(parent) {
    setMinimumSize(160, 120);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Canvas::setDocument(Document* document) {
    document_ = document;
    update();
}

QTransform Canvas::documentToWidget() const {
    if (!document_)
        return {};
    const Rect area = viewArea(*document_);
    const QSizeF inner(std::max(1.0, width() - 2 * kMargin), std::max(1.0, height() - 2 * kMargin));
    const QRectF a = toQRect(area);
    // Fit keeping the aspect: areaToDevice stretches, so hand it a box of the area's shape.
    const double scale = std::min(inner.width() / std::max(a.width(), 1e-9),
                                  inner.height() / std::max(a.height(), 1e-9));
    const QSizeF fitted(a.width() * scale, a.height() * scale);
    const QPointF offset(kMargin + (inner.width() - fitted.width()) / 2,
                         kMargin + (inner.height() - fitted.height()) / 2);
    return areaToDevice(area, fitted) * QTransform::fromTranslate(offset.x(), offset.y());
}

ArtId Canvas::artAt(const QPointF& widgetPoint) const {
    if (!document_)
        return kNoArt;
    bool invertible = false;
    const QTransform toWidget = documentToWidget();
    const QTransform toDocument = toWidget.inverted(&invertible);
    if (!invertible)
        return kNoArt;
    const QPointF p = toDocument.map(widgetPoint);
    const double tolerance = kHitTolerance / std::max(1e-9, std::abs(toWidget.m11()));

    const auto& layers = document_->layers();
    // Layers and members are listed back to front: the topmost is the last one that hits.
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
        if (!layer->visible || !layer->editable)
            continue;
        const Art* group = document_->art(layer->group);
        if (!group)
            continue;
        for (auto m = group->members.rbegin(); m != group->members.rend(); ++m) {
            const Art* art = document_->art(*m);
            if (!art || art->hidden || art->locked)
                continue;
            bool empty = true;
            const QRectF painted = toQRect(paintedBounds(*document_, *m, &empty));
            if (empty ||
                !painted.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(p))
                continue;
            PainterPathSink sink;
            document_->emitOutline(*m, sink);
            QPainterPath outline = sink.path();
            outline.setFillRule(Qt::WindingFill);
            // Images and other art without an outline are hit anywhere inside what they paint.
            if (outline.isEmpty() || outline.contains(p))
                return *m;
            QPainterPathStroker stroker;
            stroker.setWidth(2 * tolerance + art->style.strokeWidth);
            if (stroker.createStroke(outline).contains(p))
                return *m;
        }
    }
    return kNoArt;
}

void Canvas::paintEvent(QPaintEvent*) {
    ++paints_;
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xd8, 0xd8, 0xd8));
    if (!document_)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const QTransform toWidget = documentToWidget();

    // The pages are white paper on the grey desk.
    for (const Artboard& board : document_->artboards())
        painter.fillRect(toWidget.mapRect(toQRect(board.bounds)), Qt::white);

    painter.save();
    painter.setTransform(toWidget);
    renderDocument(*document_, painter);
    painter.restore();

    const auto& boards = document_->artboards();
    for (int k = 0; k < static_cast<int>(boards.size()); ++k) {
        const bool active = k == document_->activeArtboard();
        QPen pen(active ? QColor(0x20, 0x20, 0x20) : QColor(0x90, 0x90, 0x90));
        pen.setWidthF(active ? 1.5 : 1);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(toWidget.mapRect(toQRect(boards[k].bounds)));
    }

    QPen selectionPen(QColor(0x1e, 0x6f, 0xe0));
    selectionPen.setCosmetic(true);
    painter.setPen(selectionPen);
    for (ArtId id : document_->selection()) {
        bool empty = true;
        const Rect painted = paintedBounds(*document_, id, &empty);
        if (!empty)
            painter.drawRect(toWidget.mapRect(toQRect(painted)));
    }
}

void Canvas::mousePressEvent(QMouseEvent* event) {
    if (!document_ || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const ArtId hit = artAt(event->localPos());
    const bool adding = event->modifiers() & Qt::ShiftModifier;
    if (!adding)
        document_->deselectAll();
    if (hit != kNoArt) {
        Art* art = document_->art(hit);
        art->selected = adding ? !art->selected : true;
    }
    event->accept();
    update();
    emit selectionChanged();
}

}  // namespace easel
