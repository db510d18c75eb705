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

    QPointF map(const QPointF& p) const {
        const GridPoint g = locate(p);
        return patch(g.column, g.row).at(g.s, g.t);
    }

    // Where `p` lies on the grid: the patch and the position inside it (0..1 each, a little
    // outside for points outside the contents' bounds).
    struct GridPoint {
        int column;
        int row;
        double s;
        double t;
    };
    GridPoint locate(const QPointF& p) const { return locateGrid(gridPosition(p)); }
    // The same for a point already on the grid.
    GridPoint locateGrid(const QPointF& g) const;
    // The grid position as one number per axis (u in 0..columns, v in 0..rows).
    QPointF gridPosition(const QPointF& p) const {
        return {(p.x() - bounds_.x0) * uPerX_, (p.y() - bounds_.y0) * vPerY_};
    }

    // The map inside one given patch, and its derivatives by the contents' x and y there.
    QPointF mapIn(int column, int row, const QPointF& p) const {
        const QPointF g = gridPosition(p);
        return patch(column, row).at(g.x() - column, g.y() - row);
    }
    void derivativesIn(int column, int row, const QPointF& p, QPointF* dx, QPointF* dy) const;

    // A patch as the polynomial a(s) + t b(s) + t^2 (c(t) + s e(t)), with a and b cubic in s
    // and c and e linear in t: the Coons blend multiplied out once, so that a point costs a
    // few multiply-adds instead of four curve evaluations. Being a polynomial, it also holds
    // a little past the patch's border.
    struct Patch {
        QPointF a[4], b[4], c[2], e[2];

        QPointF at(double s, double t) const {
            const QPointF as = ((a[3] * s + a[2]) * s + a[1]) * s + a[0];
            const QPointF bs = ((b[3] * s + b[2]) * s + b[1]) * s + b[0];
            return as + (bs + (c[0] + c[1] * t + (e[0] + e[1] * t) * s) * t) * t;
        }
        // The point and its derivatives by s and t.
        QPointF at(double s, double t, QPointF* ds, QPointF* dt) const {
            const QPointF as = ((a[3] * s + a[2]) * s + a[1]) * s + a[0];
            const QPointF bs = ((b[3] * s + b[2]) * s + b[1]) * s + b[0];
            const QPointF et = e[0] + e[1] * t;
            const QPointF high = c[0] + c[1] * t + et * s;
            *ds = (a[3] * (3 * s) + a[2] * 2) * s + a[1] +
                  ((b[3] * (3 * s) + b[2] * 2) * s + b[1] + et * t) * t;
            *dt = bs + (high * 2 + (c[1] + e[1] * s) * t) * t;
            return as + (bs + high * t) * t;
        }
    };
    const Patch& patch(int column, int row) const {
        return patches_[row * mesh_.columns() + column];
    }

    const Mesh& mesh() const { return mesh_; }

private:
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
    struct Piece;
    // Bends `source`, which starts at current_, and moves current_ to its end.
    void bend(const Cubic& source);
    // `from` and `to` are where the piece's ends map to, `fromSpeed` and `toSpeed` the
    // image's derivatives by the source's parameter there.
    void approximate(const Piece& piece, double t0, double t1, const QPointF& from,
                     const QPointF& fromSpeed, const QPointF& to, const QPointF& toSpeed,
                     int depth);

    const MeshMap& map_;
    PathSink& target_;
    double toleranceSquared_;
    QPointF start_;
    QPointF current_;
    // Where start_ and current_ map to, so that no segment maps its start again.
    QPointF startMapped_;
    QPointF currentMapped_;
    bool open_ = false;
};

// Passes curves on as runs of straight sides within `tolerance` of them, for a rasteriser
// that would flatten them itself: it fills and strokes straight sides faster than it
// flattens curves, and the warp's own curves are too short to gain from its care.
class FlatteningSink : public PathSink {
public:
    FlatteningSink(PathSink& target, double tolerance) : target_(target), tolerance_(tolerance) {}

    void moveTo(const QPointF& p) override {
        start_ = current_ = p;
        target_.moveTo(p);
    }
    void lineTo(const QPointF& p) override {
        current_ = p;
        target_.lineTo(p);
    }
    void curveTo(const QPointF& c1, const QPointF& c2, const QPointF& p) override;
    void closePath() override {
        current_ = start_;
        target_.closePath();
    }
    void flush() override { target_.flush(); }

private:
    PathSink& target_;
    double tolerance_;
    QPointF start_;
    QPointF current_;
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
