#pragma once

// Bending an envelope's contents through its mesh.
//
// The contents' bounds map linearly onto the mesh's grid-index space (the left edge to u = 0,
// the right edge to u = columns, the bottom edge to v = 0, the top to v = rows), and each
// patch maps its share of that space through its Coons patch. A straight side or a cubic of
// the contents becomes a run of cubics that stays within `tolerance` points of the exactly
// mapped curve: pieces are first cut where the curve crosses a grid line (the map is only
// piecewise smooth there), then halved until the bent piece, compared with the exact map at
// several parameters, is close enough.

#include <vector>

#include "mesh.h"
#include "path_sink.h"

namespace easel {

class MeshMap {
public:
    // `mesh` must outlive the map and have at least one patch.
    MeshMap(const Mesh& mesh, const Rect& contentsBounds);

    QPointF map(const QPointF& p) const;

    // Where `p` lies on the grid: the patch and the position inside it (0..1 each, a little
    // outside for points outside the contents' bounds).
    struct GridPoint {
        int column;
        int row;
        double s;
        double t;
    };
    GridPoint locate(const QPointF& p) const;
    // The grid position as one number per axis (u in 0..columns, v in 0..rows).
    QPointF gridPosition(const QPointF& p) const;

    // The map inside one given patch, and its derivatives by the contents' x and y there.
    QPointF mapIn(int column, int row, const QPointF& p) const;
    void derivativesIn(int column, int row, const QPointF& p, QPointF* dx, QPointF* dy) const;

    const Mesh& mesh() const { return mesh_; }

private:
    // A patch's four sides, kept so that a point and its derivatives cost no mesh lookups.
    struct Patch {
        Cubic c0, c1;  // along u at the bottom and top
        Cubic d0, d1;  // along v at the left and right
    };
    const Patch& patch(int column, int row) const {
        return patches_[row * mesh_.columns() + column];
    }
    static QPointF evaluate(const Patch& p, double s, double t);

    const Mesh& mesh_;
    Rect bounds_;
    double uPerX_;
    double vPerY_;
    std::vector<Patch> patches_;
};

// Bends everything it is fed through `map` and passes the result to `target` as cubics.
class WarpingSink : public PathSink {
public:
    static constexpr double kDefaultTolerance = 0.01;

    WarpingSink(const MeshMap& map, PathSink& target, double tolerance = kDefaultTolerance);

    void moveTo(const QPointF& p) override;
    void lineTo(const QPointF& p) override;
    void curveTo(const QPointF& c1, const QPointF& c2, const QPointF& p) override;
    void closePath() override;
    void flush() override;

private:
    // Bends `source`, which starts at current_, and moves current_ to its end.
    void bend(const Cubic& source);
    void approximate(const Cubic& source, int column, int row, double t0, double t1,
                     const QPointF& from, const QPointF& to, int depth);

    const MeshMap& map_;
    PathSink& target_;
    double tolerance_;
    QPointF start_;
    QPointF current_;
    // Where start_ and current_ map to, so that no segment maps its start again.
    QPointF startMapped_;
    QPointF currentMapped_;
    bool open_ = false;
};

// What a fill bends: each open subpath closed with a straight side back to its start before it
// reaches `target` (a WarpingSink), so that the side bends with the rest. Left open, the bent
// ends would be joined by a chord, and a fill of no area (a line drawn forth only) would gain
// a sliver between the chord and the bent line.
class ClosingSink : public PathSink {
public:
    explicit ClosingSink(PathSink& target) : target_(target) {}

    void moveTo(const QPointF& p) override {
        close();
        target_.moveTo(p);
        open_ = true;
    }
    void lineTo(const QPointF& p) override { target_.lineTo(p); }
    void curveTo(const QPointF& c1, const QPointF& c2, const QPointF& p) override {
        target_.curveTo(c1, c2, p);
    }
    void closePath() override {
        target_.closePath();
        open_ = false;
    }
    void flush() override {
        close();
        target_.flush();
    }

private:
    void close() {
        if (open_)
            target_.closePath();
        open_ = false;
    }

    PathSink& target_;
    bool open_ = false;
};

}  // namespace easel
