#pragma once

// The bent outlines of a job's paths, kept from measuring its page to drawing or writing it,
// so that each path is bent once a job: bending costs more than anything else done to a path.

#include <QPointF>
#include <QRectF>

#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document.h"
#include "path_sink.h"

namespace easel {

// What a PathSink was fed, to feed it again as it came.
class PathRecording : public PathSink {
public:
    void moveTo(const QPointF& p) override;
    void lineTo(const QPointF& p) override;
    void curveTo(const QPointF& c1, const QPointF& c2, const QPointF& p) override;
    void closePath() override;

    // Feeds `sink` what this was fed, without flush.
    void replay(PathSink& sink) const;
    // The box around every point fed, control points included: all the outline can reach.
    QRectF controlBounds() const;

private:
    enum Verb : uint8_t { Move, Line, Curve, Close };
    std::vector<uint8_t> verbs_;
    std::vector<QPointF> points_;
};

// Outlines bent to one tolerance, each under the number of envelopes it was bent through.
// Valid for one state of the document's geometry and meshes; one thread at a time. Threads
// bending at once each keep a shard of their own over the shared outlines (read by all, changed
// by none while they run), merged into them afterwards.
class BentOutlines {
public:
    explicit BentOutlines(double tolerance, const BentOutlines* base = nullptr)
        : tolerance_(tolerance), base_(base) {}

    double tolerance() const { return tolerance_; }
    // Whether these outlines will do for drawing at `tolerance`: within 2%, as a picture's whole
    // pixels make its scale differ a little from its resolution's.
    bool serves(double tolerance) const {
        return std::abs(tolerance_ - tolerance) <= 0.02 * tolerance;
    }
    // The outline of `id` bent through `depth` envelopes, when kept; null otherwise. A
    // `closed` outline is the one a fill covers: its open subpaths closed before bending, so
    // that their closing sides bend too; a stroke follows the outline as drawn.
    const PathRecording* find(ArtId id, int depth, bool closed) const;
    const PathRecording& keep(ArtId id, int depth, bool closed, PathRecording outline);
    // Takes over what `shard` keeps, as if kept here; what is kept here already stays.
    void merge(BentOutlines&& shard);

private:
    struct Kept {
        int depth = -1;
        std::optional<PathRecording> closed, open;
    };
    double tolerance_;
    const BentOutlines* base_ = nullptr;
    std::unordered_map<ArtId, Kept> kept_;
};

// How closely paths are bent for a device of `pixelsPerPoint`, in document points: a quarter
// of a device pixel.
double bendTolerance(double pixelsPerPoint);

}  // namespace easel
