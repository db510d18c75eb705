#pragma once

// The window's view of a document: the drawing at a zoom the user chooses (fitted to the
// widget until the user zooms or pans), the active artboard outlined, the selection framed; a
// click selects the topmost art under the cursor (with Shift it adds to the selection, and
// toggles art already selected). The wheel scrolls (with Ctrl it zooms about the cursor), the
// middle button drags the view.
//
// Pictures are kept, not redrawn: each layer's top-level art is drawn once into a picture at
// the current view and painted from there. An envelope is bent once per change of its mesh:
// while the exact bend is drawn on worker threads, a flat picture of its contents, drawn once,
// is bent through the new mesh and shown instead (within a frame even for large drawings).
// The view area and the selection frames of envelopes come from their meshes, never from
// bending the artwork again.
//
// Runs on the GUI thread. The canvas does not own the document; the owner calls setDocument
// again (or with null) before the document goes away, and tells the canvas of changes:
// documentChanged for anything, meshesChanged when only envelopes' meshes may have changed
// (a plug-in's redraw while its job runs). The worker threads draw from a copy of the
// document, so the document may change while they run.

#include <QImage>
#include <QTransform>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "document.h"

class QThreadPool;

namespace easel {

class LayerPool;

class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent = nullptr);
    ~Canvas() override;

    void setDocument(Document* document);
    Document* document() const { return document_; }

    // Any change of the document: every picture is drawn again (the current ones stay on
    // screen until the new ones are in).
    void documentChanged();
    // Only envelopes' meshes may have changed: envelopes whose mesh did are bent again, and
    // nothing is repainted when none did. A change of anything else falls back to
    // documentChanged.
    void meshesChanged();
    // The selection changed: only the frames are drawn again.
    void selectionChanged();

    // Document points (y up) to widget pixels at the current view.
    QTransform documentToWidget() const;
    // The top-level art (a layer's direct member) painted under `widgetPoint`, topmost first
    // found; hidden and locked art and art on hidden or locked layers are passed over.
    ArtId artAt(const QPointF& widgetPoint) const;

    // --- Viewing ---------------------------------------------------------------------------
    // Pixels per point; 1 is the drawing's actual size at 72 pixels an inch.
    double zoom() const { return scale_; }
    // Zooms by `factor` keeping the document point under `widgetPoint` in place.
    void zoomBy(double factor, const QPointF& widgetPoint);
    void zoomIn();
    void zoomOut();
    void actualSize();
    // Shows everything there is (the artboards and all visible art, bent labels whole) and
    // keeps doing so as the widget's size and the document change, until the user zooms or
    // pans.
    void fitToWindow();
    bool fitsToWindow() const { return fit_; }
    void panBy(const QPointF& widgetDelta);

    // --- For tests and benchmarks ----------------------------------------------------------
    // How often the canvas has painted itself.
    int paintCount() const { return paints_; }
    // How many envelope bends are on screen as a bent flat picture, waiting for the exact one.
    int previewsShown() const { return previews_; }
    // Blocks until the exact pictures being drawn are in, then repaints with them.
    void finishPictures();
    // The last picture painted, as it went on screen.
    const QImage& picture() const { return frame_; }
    // How many threads draw the exact pictures (one draws them whole, in order).
    void setWorkerThreads(int threads);
    // Whether exact pictures are being drawn, or wait to be taken.
    bool drawing() const { return running_ != nullptr; }

signals:
    // The user changed the selection with a click.
    void selectionClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Unit;
    struct Batch;

    // The view: the document point at the widget's centre and the scale.
    QTransform viewTransform(double scale, const QPointF& centre) const;
    void setView(double scale, const QPointF& centre);
    Rect viewArea();
    void rebuildUnits();
    bool unitsMatch() const;
    void refit();
    // Starts drawing the exact pictures of every unit not up to date at the current view;
    // with `wait` returns when they are in.
    void drawExact(bool wait);
    void takeBatch(const std::shared_ptr<Batch>& batch);
    // The copy of the document the workers draw from (the document may change under them),
    // up to date.
    std::shared_ptr<const Document> snapshot();
    void drawFrames(QPainter& painter, const QTransform& toWidget);
    // The unit's flat picture bent through its mesh into the frame, a band per thread.
    void warpInBands(const Unit& unit, const QTransform& toWidget);

    Document* document_ = nullptr;
    std::vector<std::unique_ptr<Unit>> units_;
    uint64_t nextVersion_ = 1;
    // Bumped by every change that makes what the workers draw useless: they stop drawing.
    std::atomic<uint64_t> generation_{0};
    std::shared_ptr<Batch> running_;
    // What the last batch drew from: the document as it was, or changed since in the meshes
    // of the units' envelopes only. Null when it must be copied again.
    std::shared_ptr<Document> snapshot_;
    std::unique_ptr<QThreadPool> pool_;
    std::unique_ptr<QThreadPool> previewPool_;
    // The batches' layers and the exact pictures they replace, for the next batch.
    std::shared_ptr<LayerPool> layers_;
    QImage frame_;

    bool fit_ = true;
    double scale_ = 1;
    QPointF centre_;
    bool hasArea_ = false;
    Rect area_;
    bool hasPlainArea_ = false;
    bool plainEmpty_ = true;
    Rect plainArea_;  // the artboards and the art that is not an envelope

    bool framesValid_ = false;
    std::vector<QRectF> frames_;  // selection frames, document points

    bool panning_ = false;
    QPointF panFrom_;
    int paints_ = 0;
    int previews_ = 0;
    bool exactQueued_ = false;
};

}  // namespace easel
