#pragma once

// A Bezier mesh: a grid of columns x rows patches over (columns + 1) x (rows + 1) vertices.
// Vertex (i, j) has i along u (0 .. columns) and j along v (0 .. rows). Each vertex has a point
// and four tangent ends, indexed by axis * 2 + sense: 0 towards i + 1, 1 towards i - 1,
// 2 towards j + 1, 3 towards j - 1. A tangent on the border side of a vertex does not exist;
// its slot holds the vertex's point.
//
// The side from vertex (i, j) to (i + 1, j) is the cubic (p, tangent 0, next's tangent 1,
// next's p), and likewise in v. A patch is the bilinearly blended Coons patch of its four
// sides. Splitting a Coons patch along a line of constant u or v gives two Coons patches that
// trace exactly the same surface, which is what lets grid lines be inserted without changing
// the shape.

#include <QPointF>

#include <array>
#include <vector>

#include "bezier.h"

namespace easel {

struct MeshVertex {
    QPointF p;
    std::array<QPointF, 4> tangent;

    friend bool operator==(const MeshVertex& a, const MeshVertex& b) {
        return a.p == b.p && a.tangent == b.tangent;
    }
};

// The point at (s, t) of the bilinearly blended Coons patch of four sides: c0 and c1 along u
// at t = 0 and 1, d0 and d1 along v at s = 0 and 1.
QPointF coonsPoint(const Cubic& c0, const Cubic& c1, const Cubic& d0, const Cubic& d1, double s,
                   double t);

class Mesh {
public:
    Mesh() = default;
    // One patch with its corners on r's corners and straight handles a third along each side;
    // vertex (0, 0) is r's bottom-left corner.
    static Mesh rectangle(const Rect& r);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    MeshVertex& vertex(int i, int j) { return vertices_[index(i, j)]; }
    const MeshVertex& vertex(int i, int j) const { return vertices_[index(i, j)]; }
    bool hasVertex(int i, int j) const {
        return i >= 0 && j >= 0 && i <= columns_ && j <= rows_ && !vertices_.empty();
    }
    // Whether vertex (i, j) has the tangent (axis, sense).
    bool hasTangent(int i, int j, int axis, int sense) const;

    // Inserts a line of constant u (v) at a fractional grid position strictly inside a column
    // (row); returns its index, or -1 when the position is on a line or outside the mesh.
    int insertU(double u);
    int insertV(double v);
    // Deletes the inner u line through u and the inner v line through v; a value that is not
    // an inner line's index deletes nothing in that direction. Returns whether anything went.
    // Each pair of sides meeting on the line becomes the one cubic they were split from: the
    // split parameter is read off the tangents at the joint, which de Casteljau leaves in the
    // ratio t : 1 - t. Deleting a line just inserted therefore restores the mesh exactly.
    bool deleteLines(double u, double v);

    // The side curves: along u from (i, j) to (i + 1, j), along v from (i, j) to (i, j + 1).
    Cubic sideU(int i, int j) const;
    Cubic sideV(int i, int j) const;
    // The point at (s, t) in 0..1 of patch (column, row).
    QPointF evaluate(int column, int row, double s, double t) const;
    // The extent of every side curve.
    Rect bounds() const;

    friend bool operator==(const Mesh& a, const Mesh& b) {
        return a.columns_ == b.columns_ && a.rows_ == b.rows_ && a.vertices_ == b.vertices_;
    }
    friend bool operator!=(const Mesh& a, const Mesh& b) { return !(a == b); }

private:
    int index(int i, int j) const { return j * (columns_ + 1) + i; }
    // Swaps the roles of u and v, so that the v operations reuse the u ones.
    void transpose();

    int columns_ = 0;
    int rows_ = 0;
    std::vector<MeshVertex> vertices_;
};

}  // namespace easel
