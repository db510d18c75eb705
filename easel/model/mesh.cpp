/*
 * Builds, evaluates and edits Bezier meshes whose vertices are stored row by row, vertex (i, j) at
 * j * (columns + 1) + i. insertU splits every u side of one column with de Casteljau and builds
 * the new column's v sides from each patch's iso-curve. deleteLines undoes that by reading the
 * split parameter back from the handles at each joint. The v operations transpose the grid, run
 * the u code and transpose back, so only the u code exists.
 */
#include "mesh.h"

#include <cmath>

namespace easel {

namespace {

// Tangent slot numbers, axis * 2 + sense: sense 0 points towards the higher index, sense 1 towards
// the lower.
constexpr int kUPlus = 0, kUMinus = 1, kVPlus = 2, kVMinus = 3;

// How far a grid position may be from a line and still count as on it.
constexpr double kOnLine = 1e-9;

// The control points of a straight side from a to b.
QPointF third(const QPointF& a, const QPointF& b) {
    // A handle a third of the way along makes the cubic a straight line traced at even speed; from
    // (0, 0) to (3, 0) it is (1, 0).
    return a + (b - a) / 3.0;
}

double length(const QPointF& p) {
    return std::hypot(p.x(), p.y());
}

// The parameter at which one cubic would have been split into a and b (a.p3 == b.p0).
double joinParameter(const Cubic& a, const Cubic& b) {
    // Gives x / (x + y) only when it lies strictly inside (1e-6, 1 - 1e-6); a zero sum or a ratio
    // at an end gives -1, which makes the caller fall back to the next estimate.
    auto ratio = [](double x, double y) {
        const double sum = x + y;
        if (!(sum > 1e-12))
            return -1.0;
        const double t = x / sum;
        return t > 1e-6 && t < 1 - 1e-6 ? t : -1.0;
    };
    // Exact for halves made by de Casteljau; then the spans of the two halves' control
    // polygons; then the middle.
    double t = ratio(length(a.p3 - a.p2), length(b.p1 - b.p0));
    // For a split at 0.25 the two handles at the joint are 0.25 and 0.75 of one segment, so the
    // first ratio already gives 0.25. It fails only when one of those handles has zero length.
    if (t < 0)
        t = ratio(length(a.p1 - a.p0) + length(a.p2 - a.p1) + length(a.p3 - a.p2),
                  length(b.p1 - b.p0) + length(b.p2 - b.p1) + length(b.p3 - b.p2));
    return t < 0 ? 0.5 : t;
}

}  // namespace

Mesh Mesh::rectangle(const Rect& r) {
    Mesh m;
    m.columns_ = 1;
    m.rows_ = 1;
    m.vertices_.resize(4);
    // Bottom-left, bottom-right, top-left, top-right, so that j * 2 + i picks the corner of vertex
    // (i, j).
    const QPointF corners[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x0, r.y1}, {r.x1, r.y1}};
    for (int j = 0; j <= 1; ++j) {
        for (int i = 0; i <= 1; ++i) {
            MeshVertex& v = m.vertex(i, j);
            v.p = corners[j * 2 + i];
            // The slots start as the point, which is what a tangent on a border side must hold;
            // only the two inner tangents are then set.
            v.tangent.fill(v.p);
            const QPointF across = corners[j * 2 + (1 - i)];
            const QPointF along = corners[(1 - j) * 2 + i];
            v.tangent[i == 0 ? kUPlus : kUMinus] = third(v.p, across);
            v.tangent[j == 0 ? kVPlus : kVMinus] = third(v.p, along);
        }
    }
    return m;
}

bool Mesh::hasTangent(int i, int j, int axis, int sense) const {
    if (!hasVertex(i, j) || axis < 0 || axis > 1 || sense < 0 || sense > 1)
        return false;
    const int k = axis == 0 ? i : j;
    const int last = axis == 0 ? columns_ : rows_;
    return sense == 0 ? k < last : k > 0;
}

Cubic Mesh::sideU(int i, int j) const {
    const MeshVertex& a = vertex(i, j);
    const MeshVertex& b = vertex(i + 1, j);
    return Cubic{a.p, a.tangent[kUPlus], b.tangent[kUMinus], b.p};
}

Cubic Mesh::sideV(int i, int j) const {
    const MeshVertex& a = vertex(i, j);
    const MeshVertex& b = vertex(i, j + 1);
    return Cubic{a.p, a.tangent[kVPlus], b.tangent[kVMinus], b.p};
}

QPointF coonsPoint(const Cubic& c0, const Cubic& c1, const Cubic& d0, const Cubic& d1, double s,
                   double t) {
    const QPointF p00 = c0.p0, p10 = c0.p3, p01 = c1.p0, p11 = c1.p3;
    // The two ruled surfaces minus the bilinear blend of the corners. At s = 0, t = 0 this is p00
    // + p00 - p00 = p00.
    return c0.at(s) * (1 - t) + c1.at(s) * t + d0.at(t) * (1 - s) + d1.at(t) * s -
           (p00 * ((1 - s) * (1 - t)) + p10 * (s * (1 - t)) + p01 * ((1 - s) * t) + p11 * (s * t));
}

QPointF Mesh::evaluate(int column, int row, double s, double t) const {
    return coonsPoint(sideU(column, row), sideU(column, row + 1), sideV(column, row),
                      sideV(column + 1, row), s, t);
}

Rect Mesh::bounds() const {
    Rect r;
    bool empty = true;
    // Each side is counted once: u sides on every row line, v sides on every column line. A mesh
    // with no vertices gives a default Rect.
    for (int j = 0; j <= rows_; ++j)
        for (int i = 0; i < columns_; ++i)
            unite(r, empty, sideU(i, j).bounds());
    for (int i = 0; i <= columns_; ++i)
        for (int j = 0; j < rows_; ++j)
            unite(r, empty, sideV(i, j).bounds());
    return r;
}

int Mesh::insertU(double u) {
    if (vertices_.empty() || !std::isfinite(u))
        return -1;
    // For u = 2.25, k = 2 and t = 0.25: column 2 is split a quarter of the way along.
    const int k = static_cast<int>(std::floor(u));
    const double t = u - k;
    if (k < 0 || k >= columns_ || t < kOnLine || t > 1 - kOnLine)
        return -1;

    // The new column's v sides are the patches' iso-curves at s = t. An iso-curve of a Coons
    // patch is a cubic in t: the blend of the two u sides (linear in t), of the two v sides
    // (cubic) and of the corners (linear), each written with cubic control points.
    std::vector<std::array<QPointF, 4>> cross(rows_);
    for (int r = 0; r < rows_; ++r) {
        const Cubic c0 = sideU(k, r), c1 = sideU(k, r + 1);
        const Cubic d0 = sideV(k, r), d1 = sideV(k + 1, r);
        const QPointF a = c0.at(t), b = c1.at(t);
        const QPointF ca = lerp(c0.p0, c0.p3, t), cb = lerp(c1.p0, c1.p3, t);
        const QPointF d0p[4] = {d0.p0, d0.p1, d0.p2, d0.p3};
        const QPointF d1p[4] = {d1.p0, d1.p1, d1.p2, d1.p3};
        // The linear terms become cubics by taking their control points at m / 3 along the line.
        for (int m = 0; m < 4; ++m) {
            cross[r][m] =
                lerp(a, b, m / 3.0) + d0p[m] * (1 - t) + d1p[m] * t - lerp(ca, cb, m / 3.0);
        }
    }

    std::vector<MeshVertex> fresh(rows_ + 1);
    for (int j = 0; j <= rows_; ++j) {
        const auto halves = sideU(k, j).split(t);
        MeshVertex& left = vertex(k, j);
        MeshVertex& right = vertex(k + 1, j);
        MeshVertex& n = fresh[j];
        // The de Casteljau halves shorten the neighbours' inner handles, and the new vertex takes
        // the middle handles.
        left.tangent[kUPlus] = halves.first.p1;
        right.tangent[kUMinus] = halves.second.p2;
        n.p = halves.first.p3;
        n.tangent.fill(n.p);
        n.tangent[kUMinus] = halves.first.p2;
        n.tangent[kUPlus] = halves.second.p1;
        // The upward tangent is the second control point of the patch above; the downward tangent
        // is the third control point of the patch below. On a border row the slot keeps the point.
        if (j < rows_)
            n.tangent[kVPlus] = cross[j][1];
        if (j > 0)
            n.tangent[kVMinus] = cross[j - 1][2];
    }

    std::vector<MeshVertex> grown;
    // The new vertex goes right after column k in every row, so the row-major layout stays valid
    // with one more column.
    grown.reserve((columns_ + 2) * (rows_ + 1));
    for (int j = 0; j <= rows_; ++j) {
        for (int i = 0; i <= columns_; ++i) {
            grown.push_back(vertex(i, j));
            if (i == k)
                grown.push_back(fresh[j]);
        }
    }
    vertices_ = std::move(grown);
    ++columns_;
    return k + 1;
}

int Mesh::insertV(double v) {
    // Rows become columns, so insertU's position and index are read along v.
    transpose();
    const int index = insertU(v);
    transpose();
    return index;
}

bool Mesh::deleteLines(double u, double v) {
    auto innerLine = [](double x, int count) {
        const double k = std::round(x);
        // Only integer positions from 1 to count - 1 qualify; a border line cannot be deleted.
        if (!std::isfinite(x) || std::abs(x - k) > kOnLine || k < 1 || k > count - 1)
            return -1;
        return static_cast<int>(k);
    };
    bool changed = false;
    auto deleteColumn = [&](int k) {
        for (int j = 0; j <= rows_; ++j) {
            const Cubic a = sideU(k - 1, j), b = sideU(k, j);
            const double t = joinParameter(a, b);
            // a's handle is p0 + t * (original p1 - p0), so dividing by t recovers the original; b
            // uses 1 - t. At t = 0.5 both handles double in length.
            vertex(k - 1, j).tangent[kUPlus] = a.p0 + (a.p1 - a.p0) / t;
            vertex(k + 1, j).tangent[kUMinus] = b.p3 + (b.p2 - b.p3) / (1 - t);
        }
        std::vector<MeshVertex> kept;
        kept.reserve(columns_ * (rows_ + 1));
        for (int j = 0; j <= rows_; ++j)
            for (int i = 0; i <= columns_; ++i)
                if (i != k)
                    kept.push_back(vertex(i, j));
        vertices_ = std::move(kept);
        --columns_;
        changed = true;
    };
    if (vertices_.empty())
        return false;
    // Deleting a column leaves the row count unchanged, so kv is still a valid row line.
    const int ku = innerLine(u, columns_);
    if (ku > 0)
        deleteColumn(ku);
    const int kv = innerLine(v, rows_);
    if (kv > 0) {
        transpose();
        deleteColumn(kv);
        transpose();
    }
    return changed;
}

void Mesh::transpose() {
    std::vector<MeshVertex> t(vertices_.size());
    for (int j = 0; j <= rows_; ++j) {
        for (int i = 0; i <= columns_; ++i) {
            MeshVertex v = vertex(i, j);
            std::swap(v.tangent[kUPlus], v.tangent[kVPlus]);
            std::swap(v.tangent[kUMinus], v.tangent[kVMinus]);
            // Vertex (i, j) moves to (j, i) in a grid whose columns are the old rows, and its u
            // and v slots trade places.
            t[i * (rows_ + 1) + j] = v;
        }
    }
    vertices_ = std::move(t);
    std::swap(columns_, rows_);
}

}  // namespace easel
