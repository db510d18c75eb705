#include "warp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "near.h"
#include "recording_sink.h"
#include "segment_distance.h"

namespace easel {
namespace {

using tessaly::test::pointToSegment;
using tessaly::test::RecordedSubpath;
using tessaly::test::RecordingSink;

double distance(const QPointF& a, const QPointF& b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// The distance from q to a parametrised curve on [0, 1]: a coarse scan, then a narrowing
// search around the best sample.
template <typename Curve>
double distanceToCurve(const QPointF& q, Curve curve) {
    constexpr int kCoarse = 2000;
    int best = 0;
    for (int k = 1; k <= kCoarse; ++k) {
        if (distance(q, curve(double(k) / kCoarse)) < distance(q, curve(double(best) / kCoarse)))
            best = k;
    }
    double lo = std::max(0.0, (best - 1.0) / kCoarse), hi = std::min(1.0, (best + 1.0) / kCoarse);
    for (int n = 0; n < 80; ++n) {
        const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        if (distance(q, curve(a)) < distance(q, curve(b)))
            hi = b;
        else
            lo = a;
    }
    return distance(q, curve((lo + hi) / 2));
}

// A 2 x 2 mesh over (0, 0, 200, 100), its middle vertex pushed up and every handle bent, so
// that the map is far from affine.
Mesh bentMesh() {
    Mesh m = Mesh::rectangle({0, 0, 200, 100});
    m.insertU(0.5);
    m.insertV(0.5);
    MeshVertex& middle = m.vertex(1, 1);
    const QPointF shift(15, 30);
    middle.p += shift;
    for (QPointF& t : middle.tangent)
        t += shift + QPointF(10, -5);
    m.vertex(2, 2).tangent[1] += QPointF(0, 25);  // the top side sags
    return m;
}

TEST(Warp, RectangularMeshLeavesArtworkWhereItWas) {
    const Rect bounds{0, 0, 200, 100};
    Mesh mesh = Mesh::rectangle(bounds);
    mesh.insertU(0.5);
    mesh.insertV(0.5);
    const MeshMap map(mesh, bounds);
    RecordingSink out;
    WarpingSink warp(map, out);
    warp.moveTo({10, 10});
    warp.curveTo({60, 120}, {150, -20}, {190, 90});
    warp.lineTo({10, 90});
    warp.closePath();
    warp.flush();

    ASSERT_EQ(out.subpaths.size(), 1u);
    EXPECT_POINT_NEAR(out.subpaths[0].start, (QPointF{10, 10}), 1e-9);
    EXPECT_POINT_NEAR(out.subpaths[0].end(), (QPointF{10, 10}), 1e-9);
    EXPECT_TRUE(out.subpaths[0].closed);
    const Cubic source{{10, 10}, {60, 120}, {150, -20}, {190, 90}};
    // Every bent point lies on the source curve or on one of the two straight sides.
    out.sample(8, [&](const QPointF& q) {
        const double onCurve = distanceToCurve(q, [&](double t) { return source.at(t); });
        const double onSides = std::min(std::fabs(q.x() - 10), std::fabs(q.y() - 90));
        EXPECT_LT(std::min(onCurve, onSides), 1e-6) << "at " << q.x() << ", " << q.y();
    });
}

TEST(Warp, BentCurvesStayWithinTheToleranceOfTheExactMap) {
    const Mesh mesh = bentMesh();
    const MeshMap map(mesh, {0, 0, 200, 100});
    const Cubic sources[] = {
        {{5, 5}, {80, 140}, {120, -40}, {195, 95}},    // crosses both inner lines twice
        {{0, 50}, {66, 50}, {133, 50}, {200, 50}},     // along the inner v line
        {{100, 0}, {100, 33}, {100, 66}, {100, 100}},  // along the inner u line
        {{20, 80}, {21, 80}, {22, 81}, {23, 81}},      // tiny
    };
    for (const Cubic& source : sources) {
        RecordingSink out;
        WarpingSink warp(map, out);
        warp.moveTo(source.p0);
        warp.curveTo(source.p1, source.p2, source.p3);
        warp.flush();

        // The exact image, densely.
        std::vector<QPointF> exact;
        for (int k = 0; k <= 20000; ++k)
            exact.push_back(map.map(source.at(k / 20000.0)));
        EXPECT_POINT_NEAR(out.subpaths[0].start, exact.front(), 1e-9);
        EXPECT_POINT_NEAR(out.subpaths[0].end(), exact.back(), 1e-9);
        double worst = 0;
        out.sample(16, [&](const QPointF& q) {
            double best = std::numeric_limits<double>::max();
            for (const QPointF& e : exact)
                best = std::min(best, distance(q, e));
            worst = std::max(worst, best);
        });
        // The dense sampling itself is a few thousandths coarse.
        EXPECT_LT(worst, WarpingSink::kDefaultTolerance + 0.003)
            << "source from " << source.p0.x() << ", " << source.p0.y();
    }
}

// A mesh of many narrow columns and two rows, every vertex off the regular grid, so that a
// segment across it is cut at many grid lines.
Mesh manyColumnsMesh() {
    Mesh m = Mesh::rectangle({0, 0, 240, 60});
    m.insertV(0.5);
    while (m.columns() < 24)
        m.insertU(m.columns() - 0.5);
    for (int i = 1; i < m.columns(); ++i) {
        const QPointF shift(0, 6 * std::sin(i * 0.9));
        m.vertex(i, 1).p += shift;
        for (QPointF& t : m.vertex(i, 1).tangent)
            t += shift + QPointF(0, 3 * std::cos(i * 1.7));
    }
    return m;
}

TEST(Warp, MapIsTheCoonsPatchOfTheCellAPointLiesIn) {
    const Mesh mesh = bentMesh();
    const Rect bounds{0, 0, 200, 100};
    const MeshMap map(mesh, bounds);
    // Inside, on the inner grid lines and a little outside the contents.
    for (double x : {-4.0, 0.0, 37.5, 99.999, 100.0, 150.25, 200.0, 203.0}) {
        for (double y : {-2.0, 0.0, 12.5, 50.0, 77.0, 100.0, 101.5}) {
            const int column = std::clamp(static_cast<int>(std::floor(x / 100)), 0, 1);
            const int row = std::clamp(static_cast<int>(std::floor(y / 50)), 0, 1);
            const double s = x / 100 - column, t = y / 50 - row;
            const QPointF expected =
                coonsPoint(mesh.sideU(column, row), mesh.sideU(column, row + 1),
                           mesh.sideV(column, row), mesh.sideV(column + 1, row), s, t);
            EXPECT_POINT_NEAR(map.map({x, y}), expected, 1e-9) << "at " << x << ", " << y;

            // The derivatives against central differences of the same patch.
            QPointF dx, dy;
            map.derivativesIn(column, row, {x, y}, &dx, &dy);
            const double h = 1e-4;
            const QPointF nx =
                (map.mapIn(column, row, {x + h, y}) - map.mapIn(column, row, {x - h, y})) / (2 * h);
            const QPointF ny =
                (map.mapIn(column, row, {x, y + h}) - map.mapIn(column, row, {x, y - h})) / (2 * h);
            EXPECT_POINT_NEAR(dx, nx, 1e-6) << "d/dx at " << x << ", " << y;
            EXPECT_POINT_NEAR(dy, ny, 1e-6) << "d/dy at " << x << ", " << y;
        }
    }
}

TEST(Warp, ASegmentCutAtManyGridLinesStaysWholeAndWithinTheTolerance) {
    const Mesh mesh = manyColumnsMesh();
    const MeshMap map(mesh, {0, 0, 240, 60});
    // Across all 24 columns, and across the middle row's line three times.
    const Cubic source{{1, 5}, {80, 95}, {160, -35}, {239, 55}};
    RecordingSink out;
    WarpingSink warp(map, out);
    warp.moveTo(source.p0);
    warp.curveTo(source.p1, source.p2, source.p3);
    warp.flush();

    ASSERT_EQ(out.subpaths.size(), 1u);
    const RecordedSubpath& bent = out.subpaths[0];
    // One piece at least for every cell the segment passes through.
    EXPECT_GE(bent.pieces.size(), 26u);
    EXPECT_POINT_NEAR(bent.start, map.map(source.p0), 1e-9);
    EXPECT_POINT_NEAR(bent.end(), map.map(source.p3), 1e-9);
    for (size_t k = 1; k < bent.pieces.size(); ++k)
        EXPECT_POINT_NEAR(bent.pieces[k].p0, bent.pieces[k - 1].p3, 0) << "between " << k;

    // The exact image as a dense polyline: its chords stray from the curve by far less than
    // its points lie apart, so distances are taken to the chords.
    std::vector<QPointF> exact;
    for (int k = 0; k <= 20000; ++k)
        exact.push_back(map.map(source.at(k / 20000.0)));
    double worst = 0;
    out.sample(16, [&](const QPointF& q) {
        double best = std::numeric_limits<double>::max();
        for (size_t k = 1; k < exact.size(); ++k)
            best = std::min(best, pointToSegment(q, exact[k - 1], exact[k]));
        worst = std::max(worst, best);
    });
    EXPECT_LT(worst, WarpingSink::kDefaultTolerance + 1e-4);
}

struct FlatteningCase {
    const char* name;
    Cubic curve;
    double tolerance;
};

class Flattening : public ::testing::TestWithParam<FlatteningCase> {};

// The straight sides run through points of the curve, end where it ends, and no point of the
// curve lies further from them than the tolerance.
TEST_P(Flattening, StraightSidesStayWithinTheToleranceOfTheCurve) {
    const FlatteningCase& c = GetParam();
    RecordingSink out;
    FlatteningSink lines(out, c.tolerance);
    lines.moveTo(c.curve.p0);
    lines.curveTo(c.curve.p1, c.curve.p2, c.curve.p3);
    lines.closePath();
    lines.flush();

    ASSERT_EQ(out.subpaths.size(), 1u);
    const RecordedSubpath& flat = out.subpaths[0];
    EXPECT_TRUE(flat.closed);
    ASSERT_FALSE(flat.pieces.empty());
    EXPECT_POINT_NEAR(flat.end(), c.curve.p3, 0);
    std::vector<QPointF> corners{flat.start};
    for (const Cubic& side : flat.pieces) {
        corners.push_back(side.p3);
        EXPECT_LT(distanceToCurve(side.p3, [&](double t) { return c.curve.at(t); }), 1e-9);
    }
    double worst = 0;
    for (int k = 0; k <= 4000; ++k) {
        const QPointF q = c.curve.at(k / 4000.0);
        double best = std::numeric_limits<double>::max();
        for (size_t i = 1; i < corners.size(); ++i)
            best = std::min(best, pointToSegment(q, corners[i - 1], corners[i]));
        worst = std::max(worst, best);
    }
    EXPECT_LE(worst, c.tolerance) << corners.size() - 1 << " sides";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Flattening,
    ::testing::Values(
        FlatteningCase{"QuarterCircle", {{100, 0}, {100, 55.23}, {55.23, 100}, {0, 100}}, 0.05},
        FlatteningCase{"SCurve", {{0, 0}, {80, 90}, {-30, 60}, {50, 10}}, 0.01},
        FlatteningCase{"Cusp", {{0, 0}, {60, 40}, {0, 40}, {60, 0}}, 0.2},
        FlatteningCase{"Straight", {{3, 4}, {5, 6}, {7, 8}, {9, 10}}, 0.25},
        FlatteningCase{"Tiny", {{1, 1}, {1.001, 1.002}, {1.002, 1.001}, {1.003, 1}}, 0.25},
        FlatteningCase{"Point", {{2, 2}, {2, 2}, {2, 2}, {2, 2}}, 0.25}),
    [](const ::testing::TestParamInfo<FlatteningCase>& c) { return c.param.name; });

TEST(Flattening, ACurveNeedingTooManySidesStaysACurve) {
    RecordingSink out;
    FlatteningSink lines(out, 1e-9);
    lines.moveTo({0, 0});
    lines.curveTo({1e6, 1e6}, {-1e6, 1e6}, {10, 0});
    lines.lineTo({0, 0});
    lines.flush();
    ASSERT_EQ(out.subpaths.size(), 1u);
    ASSERT_EQ(out.subpaths[0].pieces.size(), 2u);
    EXPECT_POINT_NEAR(out.subpaths[0].pieces[0].p1, (QPointF{1e6, 1e6}), 0);
    EXPECT_POINT_NEAR(out.subpaths[0].pieces[1].p3, (QPointF{0, 0}), 0);
}

}  // namespace
}  // namespace easel
