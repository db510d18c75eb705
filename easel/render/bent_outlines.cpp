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

const PathRecording* BentOutlines::find(ArtId id, int depth) const {
    const auto it = kept_.find(id);
    return it != kept_.end() && it->second.first == depth ? &it->second.second : nullptr;
}

const PathRecording& BentOutlines::keep(ArtId id, int depth, PathRecording outline) {
    auto& slot = kept_[id];
    slot = {depth, std::move(outline)};
    return slot.second;
}

double bendTolerance(double pixelsPerPoint) {
    return pixelsPerPoint > 0 ? std::clamp(0.25 / pixelsPerPoint, 1e-3, 1.0) : 0.25;
}

}  // namespace easel
