#include "mesh.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"

namespace easel {
namespace {

constexpr double kTol = 1e-9;

// The one-patch mesh over (0, 0)-(30, 60) with its bottom side bulging down.
Mesh bulgingMesh() {
    Mesh m = Mesh::rectangle(Rect{0, 0, 30, 60});
    m.vertex(0, 0).tangent[0] = QPointF(10, -9);
    m.vertex(1, 0).tangent[1] = QPointF(20, -9);
    return m;
}

// A mesh of 2 x 2 patches with every handle moved, so that no side is straight.
Mesh bentMesh() {
    Mesh m = Mesh::rectangle(Rect{0, 0, 40, 20});
    m.insertU(0.5);
    m.insertV(0.5);
    int n = 0;
    for (int j = 0; j <= m.rows(); ++j) {
        for (int i = 0; i <= m.columns(); ++i) {
            MeshVertex& v = m.vertex(i, j);
            v.p += QPointF(std::sin(n * 1.7) * 3, std::cos(n * 2.3) * 2);
            for (int k = 0; k < 4; ++k)
                v.tangent[k] += QPointF(std::sin(n + k * 0.9) * 4, std::cos(n * 1.3 + k) * 3);
            ++n;
        }
    }
    return m;
}

// The point at grid position (u, v), u in 0..columns, v in 0..rows.
QPointF at(const Mesh& m, double u, double v) {
    const int c = std::min(static_cast<int>(std::floor(u)), m.columns() - 1);
    const int r = std::min(static_cast<int>(std::floor(v)), m.rows() - 1);
    return m.evaluate(c, r, u - c, v - r);
}

TEST(Mesh, RectangleHasCornersOnTheRectangleAndStraightHandles) {
    const Mesh m = Mesh::rectangle(Rect{0, 0, 30, 60});
    ASSERT_EQ(m.columns(), 1);
    ASSERT_EQ(m.rows(), 1);
    EXPECT_QPOINT_NEAR(m.vertex(0, 0).p, QPointF(0, 0), kTol);
    EXPECT_QPOINT_NEAR(m.vertex(1, 1).p, QPointF(30, 60), kTol);
    EXPECT_QPOINT_NEAR(m.vertex(0, 0).tangent[0], QPointF(10, 0), kTol);
    EXPECT_QPOINT_NEAR(m.vertex(0, 0).tangent[2], QPointF(0, 20), kTol);
    EXPECT_QPOINT_NEAR(m.vertex(1, 1).tangent[1], QPointF(20, 60), kTol);
    EXPECT_QPOINT_NEAR(m.vertex(1, 1).tangent[3], QPointF(30, 40), kTol);
    EXPECT_QPOINT_NEAR(m.evaluate(0, 0, 0.5, 0.25), QPointF(15, 15), kTol);
}

TEST(Mesh, TangentsExistOnlyTowardsNeighbours) {
    Mesh m = Mesh::rectangle(Rect{0, 0, 1, 1});
    m.insertU(0.5);
    EXPECT_TRUE(m.hasTangent(0, 0, 0, 0));
    EXPECT_FALSE(m.hasTangent(0, 0, 0, 1));
    EXPECT_TRUE(m.hasTangent(1, 0, 0, 1));
    EXPECT_TRUE(m.hasTangent(1, 0, 0, 0));
    EXPECT_FALSE(m.hasTangent(2, 0, 0, 0));
    EXPECT_TRUE(m.hasTangent(1, 0, 1, 0));
    EXPECT_FALSE(m.hasTangent(1, 0, 1, 1));
    EXPECT_FALSE(m.hasTangent(1, 1, 1, 0));
}

TEST(Mesh, InsertingIntoABulgingPatchMatchesTheHandComputedSplit) {
    Mesh m = bulgingMesh();
    ASSERT_EQ(m.insertU(0.5), 1);
    ASSERT_EQ(m.columns(), 2);
    // The bottom side (0,0) (10,-9) (20,-9) (30,0) halved by de Casteljau.
    EXPECT_QPOINT_NEAR(m.vertex(0, 0).tangent[0], QPointF(5, -4.5), kTol);
    EXPECT_QPOINT_NEAR(m.vertex(1, 0).tangent[1], QPointF(10, -6.75), kTol);
    EXPECT_QPOINT_NEAR(m.vertex(1, 0).p, QPointF(15, -6.75), kTol);
    EXPECT_QPOINT_NEAR(m.vertex(1, 0).tangent[0], QPointF(20, -6.75), kTol);
    EXPECT_QPOINT_NEAR(m.vertex(2, 0).tangent[1], QPointF(25, -4.5), kTol);
    // The straight top side halved.
    EXPECT_QPOINT_NEAR(m.vertex(1, 1).p, QPointF(15, 60), kTol);
    // The new column is the patch's iso-curve at u = 0.5: (15,-6.75) (15,15.5) (15,37.75)
    // (15,60).
    EXPECT_QPOINT_NEAR(m.vertex(1, 0).tangent[2], QPointF(15, 15.5), kTol);
    EXPECT_QPOINT_NEAR(m.vertex(1, 1).tangent[3], QPointF(15, 37.75), kTol);
    // Outer sides untouched.
    EXPECT_QPOINT_NEAR(m.vertex(0, 0).tangent[2], QPointF(0, 20), kTol);
    EXPECT_QPOINT_NEAR(m.vertex(2, 1).tangent[3], QPointF(30, 40), kTol);
}

TEST(Mesh, InsertedLinesKeepTheShape) {
    const Mesh before = bentMesh();
    struct Step {
        bool u;
        double at;
        int expectIndex;
    };
    // Positions inside the first, the last and a middle column or row, each checked against
    // the surface before any insertion.
    const Step steps[] = {{true, 0.3, 1}, {false, 1.75, 2}, {true, 2.5, 3}, {false, 0.5, 1}};
    Mesh m = before;
    // Grid position in `m` of the original position x, per axis.
    std::vector<double> uLines = {0, 1, 2}, vLines = {0, 1, 2};
    for (const Step& s : steps) {
        auto& lines = s.u ? uLines : vLines;
        const int k = static_cast<int>(std::floor(s.at));
        const double original = lines[k] + (s.at - k) * (lines[k + 1] - lines[k]);
        ASSERT_EQ(s.u ? m.insertU(s.at) : m.insertV(s.at), s.expectIndex);
        lines.insert(lines.begin() + k + 1, original);
    }
    ASSERT_EQ(m.columns(), 4);
    ASSERT_EQ(m.rows(), 4);
    // Sample the new grid finely and compare with the old surface at the matching place.
    for (int c = 0; c < m.columns(); ++c) {
        for (int r = 0; r < m.rows(); ++r) {
            for (double s : {0.0, 0.2, 0.5, 0.9, 1.0}) {
                for (double t : {0.0, 0.35, 0.7, 1.0}) {
                    const double u = uLines[c] + s * (uLines[c + 1] - uLines[c]);
                    const double v = vLines[r] + t * (vLines[r + 1] - vLines[r]);
                    EXPECT_QPOINT_NEAR(m.evaluate(c, r, s, t), at(before, u, v), 1e-9)
                        << "patch " << c << "," << r << " at " << s << "," << t;
                }
            }
        }
    }
}

TEST(Mesh, InsertRefusesPositionsOnLinesOrOutside) {
    Mesh m = Mesh::rectangle(Rect{0, 0, 10, 10});
    m.insertU(0.5);
    const Mesh before = m;
    for (double u : {0.0, 1.0, 2.0, -0.5, 2.5, 1e-12, std::nan("")})
        EXPECT_EQ(m.insertU(u), -1) << u;
    EXPECT_EQ(m.insertV(1.0), -1);
    EXPECT_EQ(m, before);
}

void expectSameMesh(const Mesh& actual, const Mesh& expected) {
    ASSERT_EQ(actual.columns(), expected.columns());
    ASSERT_EQ(actual.rows(), expected.rows());
    for (int j = 0; j <= actual.rows(); ++j) {
        for (int i = 0; i <= actual.columns(); ++i) {
            EXPECT_QPOINT_NEAR(actual.vertex(i, j).p, expected.vertex(i, j).p, 1e-9);
            for (int k = 0; k < 4; ++k) {
                if (actual.hasTangent(i, j, k / 2, k % 2)) {
                    EXPECT_QPOINT_NEAR(actual.vertex(i, j).tangent[k],
                                       expected.vertex(i, j).tangent[k], 1e-9)
                        << "vertex " << i << "," << j << " tangent " << k;
                }
            }
        }
    }
}

TEST(Mesh, DeletingALineJustInsertedRestoresTheMesh) {
    const Mesh bent = bentMesh();
    Mesh m = bent;
    ASSERT_EQ(m.insertU(1.3), 2);
    ASSERT_EQ(m.insertV(0.8), 1);
    ASSERT_TRUE(m.deleteLines(2, 1));
    expectSameMesh(m, bent);
}

TEST(Mesh, DeletingMergesTheSidesIntoTheCubicTheyFormTogether) {
    // A straight side split at 1/4 into (0,0)-(10,0) and (10,0)-(40,0); merged again it is
    // the straight side with handles at 40/3 and 80/3.
    Mesh m = Mesh::rectangle(Rect{0, 0, 40, 10});
    ASSERT_EQ(m.insertU(0.25), 1);
    // De Casteljau at 1/4 of a straight uniform side leaves thirds of each part.
    EXPECT_QPOINT_NEAR(m.vertex(0, 0).tangent[0], QPointF(10.0 / 3, 0), kTol);
    EXPECT_QPOINT_NEAR(m.vertex(1, 0).tangent[0], QPointF(20, 0), kTol);
    ASSERT_TRUE(m.deleteLines(1, 0.5));
    EXPECT_QPOINT_NEAR(m.vertex(0, 0).tangent[0], QPointF(40.0 / 3, 0), kTol);
    EXPECT_QPOINT_NEAR(m.vertex(1, 0).tangent[1], QPointF(80.0 / 3, 0), kTol);
    EXPECT_QPOINT_NEAR(m.vertex(1, 1).tangent[1], QPointF(80.0 / 3, 10), kTol);
}

TEST(Mesh, DeletingOffInnerLinesDeletesNothingInThatDirection) {
    Mesh m = Mesh::rectangle(Rect{0, 0, 10, 10});
    m.insertU(0.5);
    m.insertV(0.5);
    const Mesh before = m;
    EXPECT_FALSE(m.deleteLines(0.5, 0.5));
    EXPECT_FALSE(m.deleteLines(0, 2));  // border lines stay
    EXPECT_FALSE(m.deleteLines(1.0001, 2.5));
    EXPECT_EQ(m, before);
    EXPECT_TRUE(m.deleteLines(1, 0));
    EXPECT_EQ(m.columns(), 1);
    EXPECT_EQ(m.rows(), 2);
}

TEST(Mesh, BoundsFollowTheCurvedSides) {
    const Rect b = bulgingMesh().bounds();
    EXPECT_NEAR(b.x0, 0, kTol);
    EXPECT_NEAR(b.x1, 30, kTol);
    EXPECT_NEAR(b.y0, -6.75, kTol);  // the bulge's lowest point, not its handles' -9
    EXPECT_NEAR(b.y1, 60, kTol);
}

}  // namespace
}  // namespace easel
