#include "canvas.h"

#include <QPainter>
#include <QPointer>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "canvas_extent.h"
#include "image_warp.h"
#include "layer_pool.h"
#include "renderer.h"
#include "warp.h"

namespace easel {

namespace {

// Room around the drawing, in pixels, so that the artboard's outline stays visible.
constexpr double kMargin = 12;
constexpr double kMinZoom = 0.01;
constexpr double kMaxZoom = 256;
// The flat picture of an envelope's contents: a little sharper than the view, within reason.
constexpr double kFlatOversampling = 1.5;
constexpr int kFlatMaxSide = 4096;

bool sameArt(const Document& document, ArtId id, const Mesh& mesh, ArtId contents, bool hidden) {
    const Art* art = document.art(id);
    if (!art || art->contents != contents || art->hidden != hidden)
        return false;
    const Art* meshArt = document.art(art->meshArt);
    return meshArt ? meshArt->mesh == mesh : mesh == Mesh();
}

// Calls `visit(art, envelope)` for the art the canvas keeps pictures of, back to front: each
// visible layer's direct members, or a clipped layer's group whole (its members would escape
// the clip drawn apart). Stops at the first `visit` that returns false and returns false then.
template <typename Visit>
bool forEachTopLevel(const Document& document, Visit&& visit) {
    for (const Layer& layer : document.layers()) {
        const Art* group = document.art(layer.group);
        if (!layer.visible || !group)
            continue;
        if (group->clipped) {
            if (!visit(*group, false))
                return false;
            continue;
        }
        for (ArtId m : group->members) {
            const Art* art = document.art(m);
            if (art && !visit(*art, art->type == ArtType::Envelope))
                return false;
        }
    }
    return true;
}

QImage clearImage(const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

// A piece of the drawing with pictures of its own: one envelope that is a layer's direct
// member, or a run of the other top-level art between envelopes.
struct Canvas::Unit {
    std::vector<ArtId> ids;
    bool envelope = false;
    // Bumped whenever what the unit shows changes; the pictures say which version they show.
    uint64_t version = 0;

    // Envelope: what it was last seen with.
    Mesh mesh;
    ArtId contents = kNoArt;
    bool hidden = false;
    // Its contents drawn flat over `flatBounds`, bent through the mesh while the exact bend
    // is drawn.
    QImage flat;
    Rect flatBounds;
    // How many pieces its exact picture is drawn in runs of; -1 until counted. Only a change
    // of contents changes it, not a new mesh.
    long pieces = -1;

    QImage exact;
    QTransform exactView;
    uint64_t exactVersion = 0;  // 0: no picture yet
};

// Exact pictures being drawn on the worker threads from a copy of the document.
struct Canvas::Batch {
    struct Job {
        size_t unit = 0;
        uint64_t version = 0;
        std::vector<ArtId> ids;
        bool envelope = false;
        bool wantFlat = false;
        long pieces = -1;
        bool knowsBounds = false;
        Rect flatBounds;  // the contents' bounds, when known
        QSize flatSize;
        std::vector<QImage> parts;
        std::atomic<int> left{0};
        QImage exact;
        QImage flat;
    };
    std::shared_ptr<const Document> document;
    std::shared_ptr<LayerPool> layers;
    QTransform view;
    QSize size;
    std::vector<std::unique_ptr<Job>> jobs;
    // The canvas's generation when the batch began: any change since cancels it, and the
    // workers look between runs of a few paths, so a cancelled batch lets go of the cores at
    // once. The canvas waits for its workers before it goes, so `live` outlives them.
    const std::atomic<uint64_t>* live = nullptr;
    uint64_t generation = 0;
    bool cancelled() const { return live->load(std::memory_order_relaxed) != generation; }
    std::mutex mutex;
    std::condition_variable done;
    int left = 0;  // tasks still to run, under the mutex
};

Canvas::Canvas(QWidget* parent)
    : QWidget(parent),
      pool_(std::make_unique<QThreadPool>()),
      previewPool_(std::make_unique<QThreadPool>()) {
    setMinimumSize(160, 120);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    pool_->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    // Every layer of a batch, the picture it makes and the one that picture replaces.
    layers_ = std::make_shared<LayerPool>(pool_->maxThreadCount() + 2);
    previewPool_->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
}

Canvas::~Canvas() {
    ++generation_;
    pool_->waitForDone();
}

void Canvas::setWorkerThreads(int threads) {
    ++generation_;
    pool_->waitForDone();
    pool_->setMaxThreadCount(std::max(1, threads));
    layers_ = std::make_shared<LayerPool>(pool_->maxThreadCount() + 2);
    update();
}

void Canvas::setDocument(Document* document) {
    document_ = document;
    units_.clear();
    fit_ = true;
    documentChanged();
}

// --- What changed ----------------------------------------------------------------------------

void Canvas::rebuildUnits() {
    std::vector<std::unique_ptr<Unit>> old = std::move(units_);
    units_.clear();
    if (!document_)
        return;
    forEachTopLevel(*document_, [&](const Art& art, bool envelope) {
        if (!envelope) {
            if (units_.empty() || units_.back()->envelope)
                units_.push_back(std::make_unique<Unit>());
            units_.back()->ids.push_back(art.id);
            return true;
        }
        auto unit = std::make_unique<Unit>();
        unit->ids = {art.id};
        unit->envelope = true;
        unit->contents = art.contents;
        unit->hidden = art.hidden;
        if (const Art* meshArt = document_->art(art.meshArt))
            unit->mesh = meshArt->mesh;
        units_.push_back(std::move(unit));
        return true;
    });
    // Old pictures of the same art stay on screen, scaled, until the new ones are in.
    for (auto& unit : units_) {
        unit->version = nextVersion_++;
        for (auto& before : old) {
            if (before && before->ids == unit->ids && before->exactVersion != 0) {
                unit->exact = std::move(before->exact);
                unit->exactView = before->exactView;
                unit->exactVersion = before->exactVersion;
                break;
            }
        }
    }
}

bool Canvas::unitsMatch() const {
    if (!document_)
        return units_.empty();
    size_t u = 0, k = 0;
    const bool same = forEachTopLevel(*document_, [&](const Art& art, bool envelope) {
        if (u >= units_.size())
            return false;
        const Unit& unit = *units_[u];
        if (unit.envelope != envelope || k >= unit.ids.size() || unit.ids[k] != art.id)
            return false;
        if (++k == unit.ids.size()) {
            ++u;
            k = 0;
        }
        return true;
    });
    return same && u == units_.size() && k == 0;
}

void Canvas::documentChanged() {
    ++generation_;
    snapshot_.reset();
    rebuildUnits();
    hasArea_ = false;
    hasPlainArea_ = false;
    framesValid_ = false;
    if (fit_)
        refit();
    update();
}

void Canvas::meshesChanged() {
    if (!document_)
        return;
    if (!unitsMatch()) {
        documentChanged();
        return;
    }
    bool changed = false;
    for (auto& unit : units_) {
        if (!unit->envelope ||
            sameArt(*document_, unit->ids.front(), unit->mesh, unit->contents, unit->hidden))
            continue;
        const Art* art = document_->art(unit->ids.front());
        const Art* meshArt = document_->art(art->meshArt);
        unit->mesh = meshArt ? meshArt->mesh : Mesh();
        if (unit->hidden != art->hidden)
            unit->pieces = -1;
        unit->hidden = art->hidden;
        if (unit->contents != art->contents) {
            unit->contents = art->contents;
            unit->flat = QImage();
            unit->pieces = -1;
            snapshot_.reset();
        }
        unit->version = nextVersion_++;
        changed = true;
    }
    if (!changed)
        return;
    // What is being drawn shows a mesh that is gone: the cores are for the next picture.
    ++generation_;
    framesValid_ = false;
    if (fit_) {
        // A label that grows past the view is followed; one that stays inside keeps the view
        // (and with it every picture of the rest of the drawing).
        hasArea_ = false;
        const QRectF visible = documentToWidget().inverted().mapRect(QRectF(rect()));
        if (!visible.contains(toQRect(viewArea())))
            refit();
    }
    update();
}

void Canvas::selectionChanged() {
    framesValid_ = false;
    update();
}

// --- The view --------------------------------------------------------------------------------

Rect Canvas::viewArea() {
    if (hasArea_ || !document_)
        return area_;
    // Every artboard and whatever visible art lies outside them. The art that is not an
    // envelope is measured once per change of the document; envelopes by their meshes, which
    // is cheap, whenever a mesh changes.
    if (!hasPlainArea_) {
        plainEmpty_ = true;
        plainArea_ = Rect{};
        for (const Artboard& board : document_->artboards())
            unite(plainArea_, plainEmpty_, board.bounds.normalised());
        for (const auto& unit : units_) {
            if (unit->envelope)
                continue;
            for (ArtId id : unit->ids) {
                Rect extent;
                if (extentOf(*document_, id, &extent))
                    unite(plainArea_, plainEmpty_, extent);
            }
        }
        hasPlainArea_ = true;
    }
    Rect area = plainArea_;
    bool empty = plainEmpty_;
    for (const auto& unit : units_) {
        Rect extent;
        if (unit->envelope && extentOf(*document_, unit->ids.front(), &extent))
            unite(area, empty, extent);
    }
    area_ = empty || area.width() <= 0 || area.height() <= 0 ? outputArea(*document_) : area;
    hasArea_ = true;
    return area_;
}

QTransform Canvas::viewTransform(double scale, const QPointF& centre) const {
    // y up in the document, down on screen.
    return QTransform(scale, 0, 0, -scale, width() / 2.0 - centre.x() * scale,
                      height() / 2.0 + centre.y() * scale);
}

QTransform Canvas::documentToWidget() const {
    return viewTransform(scale_, centre_);
}

void Canvas::setView(double scale, const QPointF& centre) {
    scale_ = std::clamp(scale, kMinZoom, kMaxZoom);
    centre_ = centre;
    update();
}

void Canvas::refit() {
    if (!document_)
        return;
    const QRectF a = toQRect(viewArea());
    const QSizeF inner(std::max(1.0, width() - 2 * kMargin), std::max(1.0, height() - 2 * kMargin));
    const double scale = std::min(inner.width() / std::max(a.width(), 1e-9),
                                  inner.height() / std::max(a.height(), 1e-9));
    setView(scale, a.center());
}

void Canvas::fitToWindow() {
    fit_ = true;
    hasArea_ = false;
    hasPlainArea_ = false;
    refit();
}

void Canvas::zoomBy(double factor, const QPointF& widgetPoint) {
    bool invertible = false;
    const QPointF anchor = documentToWidget().inverted(&invertible).map(widgetPoint);
    if (!invertible)
        return;
    fit_ = false;
    const double scale = std::clamp(scale_ * factor, kMinZoom, kMaxZoom);
    // Keep `anchor` under `widgetPoint`: centre = anchor - (widgetPoint - middle) / scale.
    const QPointF offset(widgetPoint.x() - width() / 2.0, -(widgetPoint.y() - height() / 2.0));
    setView(scale, anchor - offset / scale);
}

void Canvas::zoomIn() {
    zoomBy(kZoomStep, QPointF(width() / 2.0, height() / 2.0));
}

void Canvas::zoomOut() {
    zoomBy(1 / kZoomStep, QPointF(width() / 2.0, height() / 2.0));
}

void Canvas::actualSize() {
    fit_ = false;
    setView(1, centre_);
}

void Canvas::panBy(const QPointF& widgetDelta) {
    fit_ = false;
    setView(scale_, centre_ - QPointF(widgetDelta.x(), -widgetDelta.y()) / scale_);
}

// --- Drawing ---------------------------------------------------------------------------------

void Canvas::drawExact(bool wait) {
    if (!document_)
        return;
    const QTransform view = documentToWidget();
    const QSize size = this->size();
    if (size.isEmpty())
        return;
    // Already being drawn: a batch for these very versions at this view.
    if (running_ && !running_->cancelled() && running_->view == view && running_->size == size) {
        bool same = true;
        size_t k = 0;
        for (size_t u = 0; u < units_.size() && same; ++u) {
            const Unit& unit = *units_[u];
            if (unit.exactVersion == unit.version && unit.exactView == view)
                continue;
            same = k < running_->jobs.size() && running_->jobs[k]->unit == u &&
                   running_->jobs[k]->version == unit.version;
            ++k;
        }
        if (same && k == running_->jobs.size()) {
            if (wait) {
                // Held here: taking the batch lets go of running_.
                const std::shared_ptr<Batch> batch = running_;
                std::unique_lock<std::mutex> lock(batch->mutex);
                batch->done.wait(lock, [&] { return batch->left == 0; });
                lock.unlock();
                takeBatch(batch);
            }
            return;
        }
    }
    ++generation_;

    auto batch = std::make_shared<Batch>();
    batch->live = &generation_;
    batch->layers = layers_;
    batch->generation = generation_;
    batch->view = view;
    batch->size = size;
    const int threads = std::max(1, pool_->maxThreadCount());
    for (size_t u = 0; u < units_.size(); ++u) {
        Unit& unit = *units_[u];
        if (unit.exactVersion == unit.version && unit.exactView == view)
            continue;
        auto job = std::make_unique<Batch::Job>();
        job->unit = u;
        job->version = unit.version;
        job->ids = unit.ids;
        job->envelope = unit.envelope;
        if (unit.envelope && unit.flat.isNull()) {
            const Art* contents = document_->art(unit.contents);
            bool empty = true;
            const Rect bounds = contents ? document_->bounds(unit.contents, &empty) : Rect{};
            if (!empty && bounds.width() > 0 && bounds.height() > 0) {
                double pixels = kFlatOversampling * scale_;
                pixels = std::min(pixels, kFlatMaxSide / std::max(bounds.width(), bounds.height()));
                job->wantFlat = true;
                job->flatBounds = bounds;
                job->flatSize = QSize(std::max(1, int(std::ceil(bounds.width() * pixels))),
                                      std::max(1, int(std::ceil(bounds.height() * pixels))));
            }
        }
        if (unit.envelope) {
            if (unit.pieces < 0)
                unit.pieces = countPieces(*document_, unit.ids.front());
            job->pieces = unit.pieces;
            if (!unit.flat.isNull()) {
                job->knowsBounds = true;
                job->flatBounds = unit.flatBounds;
            } else if (job->wantFlat) {
                job->knowsBounds = true;
            }
        }
        const int parts =
            unit.envelope ? threads : std::clamp(static_cast<int>(unit.ids.size()), 1, threads);
        job->parts.resize(parts);
        job->left = parts + (job->wantFlat ? 1 : 0);
        batch->left += job->left;
        batch->jobs.push_back(std::move(job));
    }
    if (batch->jobs.empty())
        return;
    batch->document = snapshot();
    running_ = batch;

    QPointer<Canvas> self(this);
    auto finishTask = [batch, self](Batch::Job& job) {
        if (--job.left == 0) {
            if (!batch->cancelled()) {
                // The runs drawn apart, laid over each other in order, make the whole picture.
                job.exact = std::move(job.parts.front());
                QPainter painter(&job.exact);
                for (size_t k = 1; k < job.parts.size(); ++k)
                    painter.drawImage(0, 0, job.parts[k]);
                painter.end();
            }
            for (QImage& part : job.parts)
                batch->layers->give(std::move(part));
            job.parts.clear();
        }
        std::lock_guard<std::mutex> lock(batch->mutex);
        if (--batch->left == 0) {
            batch->done.notify_all();
            if (!batch->cancelled()) {
                // The GUI thread takes the pictures; a canvas gone by then takes nothing.
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, batch] {
                        if (self)
                            self->takeBatch(batch);
                    },
                    Qt::QueuedConnection);
            }
        }
    };

    for (auto& owned : batch->jobs) {
        Batch::Job* job = owned.get();
        const int parts = static_cast<int>(job->parts.size());
        for (int part = 0; part < parts; ++part) {
            pool_->start(QRunnable::create([batch, job, part, parts, finishTask] {
                if (!batch->cancelled()) {
                    const auto stop = [&batch] { return batch->cancelled(); };
                    QImage image = batch->layers->take(batch->size);
                    image.fill(Qt::transparent);
                    QPainter painter(&image);
                    painter.setTransform(batch->view);
                    if (job->envelope) {
                        ArtRun run;
                        run.part = part;
                        run.parts = parts;
                        run.pieces = job->pieces;
                        run.contentsBounds = job->knowsBounds ? &job->flatBounds : nullptr;
                        run.stop = stop;
                        renderArt(*batch->document, job->ids.front(), painter, run);
                    } else {
                        const size_t n = job->ids.size();
                        for (size_t k = n * part / parts; k < n * (part + 1) / parts; ++k)
                            if (!renderArt(*batch->document, job->ids[k], painter, 0, 1, stop))
                                break;
                    }
                    painter.end();
                    job->parts[part] = std::move(image);
                }
                finishTask(*job);
            }));
        }
        if (job->wantFlat) {
            pool_->start(QRunnable::create([batch, job, finishTask] {
                if (!batch->cancelled()) {
                    const Art* envelope = batch->document->art(job->ids.front());
                    QImage image = clearImage(job->flatSize);
                    QPainter painter(&image);
                    const Rect& b = job->flatBounds;
                    painter.setTransform(areaToDevice(b, QSizeF(job->flatSize)));
                    if (envelope)
                        renderArt(*batch->document, envelope->contents, painter, 0, 1,
                                  [&batch] { return batch->cancelled(); });
                    painter.end();
                    job->flat = std::move(image);
                }
                finishTask(*job);
            }));
        }
    }
    if (wait) {
        std::unique_lock<std::mutex> lock(batch->mutex);
        batch->done.wait(lock, [&] { return batch->left == 0; });
        lock.unlock();
        takeBatch(batch);
    }
}

std::shared_ptr<const Document> Canvas::snapshot() {
    // Copying a large document costs more than a flat paint of it, so a change of meshes
    // alone is written into the copy already made. The workers of a cancelled batch may
    // still read it: they stop within a few paths, and are waited for. (Batches waiting to be
    // taken hold it too, but never read it.)
    pool_->waitForDone();
    if (!snapshot_) {
        snapshot_ = std::make_shared<Document>(document_->state());
        return snapshot_;
    }
    for (const auto& unit : units_) {
        if (!unit->envelope)
            continue;
        const Art* envelope = document_->art(unit->ids.front());
        Art* copy = snapshot_->art(unit->ids.front());
        if (!envelope || !copy) {
            snapshot_ = std::make_shared<Document>(document_->state());
            return snapshot_;
        }
        copy->hidden = envelope->hidden;
        const Art* meshArt = document_->art(envelope->meshArt);
        Art* meshCopy = snapshot_->art(envelope->meshArt);
        if (meshArt && meshCopy)
            meshCopy->mesh = meshArt->mesh;
    }
    return snapshot_;
}

void Canvas::takeBatch(const std::shared_ptr<Batch>& batch) {
    if (running_ == batch)
        running_.reset();
    if (batch->cancelled())
        return;
    bool taken = false;
    for (auto& job : batch->jobs) {
        if (job->unit >= units_.size())
            continue;
        Unit& unit = *units_[job->unit];
        if (unit.ids != job->ids)
            continue;
        if (!job->flat.isNull() && unit.flat.isNull()) {
            unit.flat = std::move(job->flat);
            unit.flatBounds = job->flatBounds;
        }
        // A picture of an older version is still better than an older one.
        if (!job->exact.isNull() && job->version >= unit.exactVersion) {
            layers_->give(std::move(unit.exact));
            unit.exact = std::move(job->exact);
            unit.exactView = batch->view;
            unit.exactVersion = job->version;
            taken = true;
        }
    }
    if (taken)
        update();
}

void Canvas::finishPictures() {
    drawExact(true);
    repaint();
}

void Canvas::warpInBands(const Unit& unit, const QTransform& toWidget) {
    const MeshMap map(unit.mesh, unit.flatBounds);
    frame_.detach();
    const int bands = previewPool_->maxThreadCount() + 1;
    const int rows = frame_.height();
    std::mutex mutex;
    std::condition_variable done;
    int left = bands - 1;
    // A pool of its own: the exact pictures' pool may be busy finishing a cancelled batch.
    for (int band = 1; band < bands; ++band) {
        previewPool_->start(QRunnable::create([&, band] {
            warpImage(unit.flat, unit.flatBounds, map, toWidget, frame_, rows * band / bands,
                      rows * (band + 1) / bands);
            std::lock_guard<std::mutex> lock(mutex);
            if (--left == 0)
                done.notify_all();
        }));
    }
    warpImage(unit.flat, unit.flatBounds, map, toWidget, frame_, 0, rows / bands);
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [&] { return left == 0; });
}

void Canvas::drawFrames(QPainter& painter, const QTransform& toWidget) {
    if (!framesValid_) {
        frames_.clear();
        for (ArtId id : document_->selection()) {
            Rect extent;
            if (extentOf(*document_, id, &extent))
                frames_.push_back(toQRect(extent));
        }
        framesValid_ = true;
    }
    QPen selectionPen(QColor(0x1e, 0x6f, 0xe0));
    selectionPen.setCosmetic(true);
    painter.setPen(selectionPen);
    painter.setBrush(Qt::NoBrush);
    for (const QRectF& frame : frames_)
        painter.drawRect(toWidget.mapRect(frame));
}

void Canvas::paintEvent(QPaintEvent*) {
    ++paints_;
    previews_ = 0;
    if (frame_.size() != size())
        frame_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    frame_.fill(QColor(0xd8, 0xd8, 0xd8));
    if (document_) {
        const QTransform toWidget = documentToWidget();
        // A unit with nothing at all to show yet is drawn now; the rest shows what it has.
        const bool missing = std::any_of(units_.begin(), units_.end(),
                                         [](const auto& unit) { return unit->exactVersion == 0; });
        if (missing)
            drawExact(true);

        QPainter painter(&frame_);
        // The pages are white paper on the grey desk.
        for (const Artboard& board : document_->artboards())
            painter.fillRect(toWidget.mapRect(toQRect(board.bounds)), Qt::white);

        bool stale = false;
        for (const auto& owned : units_) {
            const Unit& unit = *owned;
            const bool current = unit.exactVersion == unit.version;
            if (current && unit.exactView == toWidget) {
                painter.drawImage(0, 0, unit.exact);
                continue;
            }
            stale = true;
            if (unit.envelope && !current && !unit.flat.isNull()) {
                if (unit.hidden)
                    continue;
                // The new mesh at once, through the flat picture; the exact bend follows.
                painter.end();
                warpInBands(unit, toWidget);
                painter.begin(&frame_);
                ++previews_;
                continue;
            }
            if (unit.exactVersion != 0) {
                // An older picture, moved and scaled to the current view.
                bool invertible = false;
                const QTransform back = unit.exactView.inverted(&invertible);
                if (invertible) {
                    painter.save();
                    painter.setRenderHint(QPainter::SmoothPixmapTransform);
                    painter.setTransform(back * toWidget);
                    painter.drawImage(0, 0, unit.exact);
                    painter.restore();
                }
            }
        }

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
        drawFrames(painter, toWidget);
        painter.end();
        // Started once this picture is on screen: the copy of the document the workers draw
        // from is no part of the first picture.
        if (stale && !exactQueued_) {
            exactQueued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    exactQueued_ = false;
                    drawExact(false);
                },
                Qt::QueuedConnection);
        }
    }
    QPainter screen(this);
    screen.drawImage(0, 0, frame_);
}

void Canvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (fit_)
        refit();
}

}  // namespace easel
