/*
 * Records path commands as one verb per command plus their points, so a path can be replayed into
 * any PathSink. BentOutlines keys outlines by id; each slot holds one depth with a closed and an
 * open variant. find falls back to a base object when nothing matches here. merge moves a shard's
 * outlines in only where neither this object nor its base already has one.
 */
#include "bent_outlines.h"

#include <algorithm>

namespace easel {

void PathRecording::moveTo(const QPointF& p) {
    verbs_.push_back(Move);
    points_.push_back(p);
}

void PathRecording::lineTo(const QPointF& p) {
    verbs_.push_back(Line);
    points_.push_back(p);
}

void PathRecording::curveTo(const QPointF& c1, const QPointF& c2, const QPointF& p) {
    verbs_.push_back(Curve);
    points_.insert(points_.end(), {c1, c2, p});
}

void PathRecording::closePath() {
    verbs_.push_back(Close);
}

// The pointer walks points_ in step with the verbs: Move and Line take one point, Curve takes
// three, and Close takes none.
void PathRecording::replay(PathSink& sink) const {
    const QPointF* p = points_.data();
    for (const uint8_t verb : verbs_) {
        switch (verb) {
            case Move:
                sink.moveTo(*p++);
                break;
            case Line:
                sink.lineTo(*p++);
                break;
            case Curve:
                sink.curveTo(p[0], p[1], p[2]);
                p += 3;
                break;
            default:
                sink.closePath();
                break;
        }
    }
}

QRectF PathRecording::controlBounds() const {
    if (points_.empty())
        return QRectF();
    double x0 = points_.front().x(), x1 = x0, y0 = points_.front().y(), y1 = y0;
    for (const QPointF& p : points_) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

const PathRecording* BentOutlines::find(ArtId id, int depth, bool closed) const {
    const auto it = kept_.find(id);
    // A slot for another depth does not answer for this one, so the lookup goes on to base_.
    if (it == kept_.end() || it->second.depth != depth)
        return base_ ? base_->find(id, depth, closed) : nullptr;
    const std::optional<PathRecording>& outline = closed ? it->second.closed : it->second.open;
    if (!outline && base_)
        return base_->find(id, depth, closed);
    return outline ? &*outline : nullptr;
}

const PathRecording& BentOutlines::keep(ArtId id, int depth, bool closed, PathRecording outline) {
    Kept& slot = kept_[id];
    // A slot keeps only one depth, so keeping another depth drops both of the slot's outlines.
    if (slot.depth != depth)
        slot = Kept{depth, std::nullopt, std::nullopt};
    std::optional<PathRecording>& kept = closed ? slot.closed : slot.open;
    kept = std::move(outline);
    return *kept;
}

void BentOutlines::merge(BentOutlines&& shard) {
    kept_.reserve(kept_.size() + shard.kept_.size());
    for (auto& [id, kept] : shard.kept_) {
        // find checks base_ too, so outlines the base already holds are not copied in.
        if (kept.closed && !find(id, kept.depth, true))
            keep(id, kept.depth, true, std::move(*kept.closed));
        if (kept.open && !find(id, kept.depth, false))
            keep(id, kept.depth, false, std::move(*kept.open));
    }
    shard.kept_.clear();
}

double bendTolerance(double pixelsPerPoint) {
    // Example: 2 pixels per point gives 0.125; 1000 gives 0.00025, which is raised to 0.001; a
    // non-positive value gives 0.25.
    return pixelsPerPoint > 0 ? std::clamp(0.25 / pixelsPerPoint, 1e-3, 1.0) : 0.25;
}

}  // namespace easel
