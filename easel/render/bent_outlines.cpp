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

const PathRecording* BentOutlines::find(ArtId id, int depth, bool closed) const {
    const auto it = kept_.find(id);
    if (it == kept_.end() || it->second.depth != depth)
        return nullptr;
    const std::optional<PathRecording>& outline = closed ? it->second.closed : it->second.open;
    return outline ? &*outline : nullptr;
}

const PathRecording& BentOutlines::keep(ArtId id, int depth, bool closed, PathRecording outline) {
    Kept& slot = kept_[id];
    if (slot.depth != depth)
        slot = Kept{depth, std::nullopt, std::nullopt};
    std::optional<PathRecording>& kept = closed ? slot.closed : slot.open;
    kept = std::move(outline);
    return *kept;
}

double bendTolerance(double pixelsPerPoint) {
    return pixelsPerPoint > 0 ? std::clamp(0.25 / pixelsPerPoint, 1e-3, 1.0) : 0.25;
}

}  // namespace easel
