#include "warp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "near.h"
#include "recording_sink.h"

namespace easel {
namespace {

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

}  // namespace
}  // namespace easel
