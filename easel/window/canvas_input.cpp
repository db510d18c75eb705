// The canvas's input: clicks that select, the wheel and the middle button that move the view.
#include <QMouseEvent>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QWheelEvent>

#include <cmath>

#include "canvas.h"
#include "canvas_extent.h"
#include "renderer.h"

namespace easel {

namespace {

// How far from a path's outline a click still hits it, in pixels.
constexpr double kHitTolerance = 3;

}  // namespace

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
            Rect extent;
            if (!extentOf(*document_, *m, &extent))
                continue;
            const QRectF painted = toQRect(extent);
            if (!painted.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(p))
                continue;
            // A label is hit anywhere inside its mesh: its art is bent, not where it lies.
            if (art->type == ArtType::Envelope)
                return *m;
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

void Canvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        panning_ = true;
        panFrom_ = event->localPos();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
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
    selectionChanged();
    emit selectionClicked();
}

void Canvas::mouseMoveEvent(QMouseEvent* event) {
    if (!panning_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    panBy(event->localPos() - panFrom_);
    panFrom_ = event->localPos();
    event->accept();
}

void Canvas::mouseReleaseEvent(QMouseEvent* event) {
    if (panning_ && event->button() == Qt::MiddleButton) {
        panning_ = false;
        unsetCursor();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void Canvas::wheelEvent(QWheelEvent* event) {
    const QPoint steps = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        if (steps.y() != 0)
            zoomBy(std::pow(kZoomStep, steps.y() / 120.0), event->position());
    } else if (event->modifiers() & Qt::ShiftModifier) {
        panBy(QPointF(steps.y(), steps.x()) / 3);
    } else {
        panBy(QPointF(steps.x(), steps.y()) / 3);
    }
    event->accept();
}

}  // namespace easel
