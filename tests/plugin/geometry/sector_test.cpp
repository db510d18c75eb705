/*
 * Tests the geometry of the unrolled sector. sectorFigures gives a label's printed sizes for a
 * cone, and placeSector places the sector for a label rectangle. sectorOutline draws the sector's
 * outline as cubic Bézier curves, optionally grown by an offset, and sectorBounds gives its
 * extent. Results are checked against worked numbers, and against a ReferenceSector built from the
 * same diameters, fit and rectangle. The outline is sampled, and each sample's distance to the
 * reference outline, and whether it lies inside, is measured.
 */
#include "sector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "case_name.h"
#include "reference_cone.h"

namespace plugin {
namespace {

using tessaly::test::Fit;
using tessaly::test::ReferenceSector;

// Degrees per radian.
constexpr double kDeg = 180 / kPi;

// Every point of every curve of an outline, sampled finely.
template <typename F>
void forEachSample(const Outline& o, F f) {
    for (int c = 0; c < o.curves(); ++c) {
        const Point& p0 = o.points[3 * c];
        const Point& p1 = o.points[3 * c + 1];
        const Point& p2 = o.points[3 * c + 2];
        const Point& p3 = o.points[3 * c + 3];
        for (int k = 0; k <= 20; ++k) {
            const double t = k / 20.0, u = 1 - t;
            f(Point{
                u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
        }
    }
}

TEST(SectorFigures, WorkedCupFromFirstPrinciples) {
    // D 120, d 80, slant 50: the rims lie 50 * 120 / 40 = 150 and 50 * 80 / 40 = 100 from the
    // apex; a 200 wide label on the top rim opens 200 / 150 radians.
    const SectorFigures f = sectorFigures(200, 50, {120, 80, fxpipe::Top});
    EXPECT_FALSE(f.flat);
    EXPECT_NEAR(f.outerRadius, 150, 1e-9);
    EXPECT_NEAR(f.innerRadius, 100, 1e-9);
    // 4/3 rad × 180/π ≈ 76.3944°.
    EXPECT_NEAR(f.angle * kDeg, 76.3944, 1e-4);
    EXPECT_NEAR(f.chord, 2 * 150 * std::sin(2.0 / 3.0), 1e-9);
    EXPECT_NEAR(f.boxWidth, f.chord, 1e-9);
    // The box runs from the outer rim's top at 150 above the apex down to the inner corners at 100
    // cos(2/3).
    EXPECT_NEAR(f.boxHeight, 150 - 100 * std::cos(2.0 / 3.0), 1e-9);
    EXPECT_NEAR(f.slantHeight, 50, 1e-12);
    // The vertical height takes the radius difference 20 off the slant 50 by Pythagoras: √2100 ≈
    // 45.83.
    EXPECT_NEAR(f.verticalHeight, std::sqrt(50.0 * 50 - 20 * 20), 1e-9);
    EXPECT_NEAR(f.circumference, 120 * kPi, 1e-9);
    EXPECT_FALSE(f.overlaps);
    EXPECT_EQ(f.overlap, 0);
}

// The expected flatness, box size and overlap; overlaps must be true exactly when the overlap is
// above 0.
struct FigureCase {
    std::string name;
    double W, H;
    ConeParams params;
    bool flat;
    double boxWidth, boxHeight;
    double overlap;
};

void PrintTo(const FigureCase& c, std::ostream* os) {
    *os << c.name;
}

class SectorFiguresCases : public ::testing::TestWithParam<FigureCase> {};

// A cylinder's box is the label itself, and its overlap is the width past 100π, so 320 - 100π ≈
// 5.84. The downward-widening cup gives the same box as the upward one. With radii 20 and 10, 70 /
// 20 = 3.5 rad is a half-angle of 1.75, past π/2. Its box is then the outer circle's width, 40,
// and cos(1.75) < 0 puts the outer corners below the apex.
TEST_P(SectorFiguresCases, MatchTheReference) {
    const FigureCase& c = GetParam();
    const SectorFigures f = sectorFigures(c.W, c.H, c.params);
    EXPECT_EQ(f.flat, c.flat);
    EXPECT_NEAR(f.boxWidth, c.boxWidth, 1e-6);
    EXPECT_NEAR(f.boxHeight, c.boxHeight, 1e-6);
    EXPECT_NEAR(f.overlap, c.overlap, 1e-6);
    EXPECT_EQ(f.overlaps, c.overlap > 0);
}

// Beyond a half turn the box spans the outer circle across, and the outer corners reach
// below the apex.
INSTANTIATE_TEST_SUITE_P(
    Cases, SectorFiguresCases,
    ::testing::Values(FigureCase{"cylinder", 300, 50, {100, 100, fxpipe::Top}, true, 300, 50, 0},
                      FigureCase{"cylinder_overlapping",
                                 320,
                                 50,
                                 {100, 100, fxpipe::Top},
                                 true,
                                 320,
                                 50,
                                 320 - 100 * kPi},
                      FigureCase{"widening_downward",
                                 200,
                                 50,
                                 {80, 120, fxpipe::Bottom},
                                 false,
                                 2 * 150 * std::sin(2.0 / 3.0),
                                 150 - 100 * std::cos(2.0 / 3.0),
                                 0},
                      // Radii 20 and 10, a 50 wide label on the outer rim opens 2.5 rad.
                      FigureCase{"wide_fan",
                                 50,
                                 10,
                                 {40, 20, fxpipe::Top},
                                 false,
                                 40 * std::sin(1.25),
                                 20 - 10 * std::cos(1.25),
                                 0},
                      FigureCase{"more_than_half_a_turn",
                                 70,
                                 10,
                                 {40, 20, fxpipe::Top},
                                 false,
                                 40,
                                 20 - 20 * std::cos(1.75),
                                 0},
                      // Radii 40 and 20: the whole cone unrolls to a half turn, and a label of 160
                      // on the top rim (4 rad) is 160 - 40 pi longer than that rim.
                      FigureCase{"overlapping_cone",
                                 160,
                                 20,
                                 {40, 20, fxpipe::Top},
                                 false,
                                 80,
                                 40 - 40 * std::cos(2.0),
                                 160 - 40 * kPi}),
    tessaly::test::caseName);

// Radii 50 and 40 differ by 10, more than the height 9.99, so the steepness rule throws here too.
TEST(SectorFigures, RefusesWhatTheConeCheckRefuses) {
    EXPECT_THROW(sectorFigures(200, 9.99, {100, 80, fxpipe::Top}), Exception);
}

// Diameters 80 and 60 give radii 40 and 30, 10 apart, so the slant is √(95² + 10²).
// verticalHeightFor undoes that, and gives 0 for a slant of 5, which is shorter than the
// difference.
TEST(SlantHeight, IsTheCupsSideForItsVerticalHeight) {
    EXPECT_NEAR(slantHeightFor(95, 80, 60), std::sqrt(95.0 * 95 + 100), 1e-12);
    EXPECT_NEAR(verticalHeightFor(slantHeightFor(95, 80, 60), 80, 60), 95, 1e-12);
    EXPECT_EQ(verticalHeightFor(5, 80, 60), 0);
}

// The cone, the reference fit matching its alignment, and the label rectangle.
struct OutlineCase {
    std::string name;
    ConeParams params;
    Fit fit;
    Rect R;
};

void PrintTo(const OutlineCase& c, std::ostream* os) {
    *os << c.name;
}

class SectorOutlineCases : public ::testing::TestWithParam<OutlineCase> {
protected:
    // Builds the reference from the same diameters and fit and from R's corners.
    ReferenceSector reference() const {
        const OutlineCase& c = GetParam();
        return tessaly::test::referenceSector(c.params.diameterTop, c.params.diameterBottom, c.fit,
                                              c.R.x0, c.R.y0, c.R.x1, c.R.y1);
    }
};

// The outline must be closed, and every sample must lie within 1e-5 of the reference outline. Each
// of the four corners, on either rim half the angle to each side of the axis, must match some
// outline point within 1e-6.
TEST_P(SectorOutlineCases, LiesOnTheReferenceSector) {
    const ReferenceSector ref = reference();
    const Outline o = sectorOutline(placeSector(GetParam().params, GetParam().R));
    ASSERT_GT(o.curves(), 4);
    EXPECT_NEAR(o.points.front().x, o.points.back().x, 1e-9) << "closed";
    EXPECT_NEAR(o.points.front().y, o.points.back().y, 1e-9);
    double worst = 0;
    forEachSample(
        o, [&](const Point& p) { worst = std::max(worst, ref.distanceToOutline(p.x, p.y)); });
    EXPECT_LT(worst, 1e-5);
    // Reaches all four corners.
    for (double radius : {ref.inner, ref.outer}) {
        for (double side : {-1.0, 1.0}) {
            const double a = side * ref.angle / 2;
            const double x = ref.apexX + radius * std::sin(a);
            // A sector that opens downward mirrors the corner's y about the apex.
            const double y = ref.apexY + radius * std::cos(a) * (ref.downward ? -1 : 1);
            double nearest = 1e300;
            for (const Point& p : o.points)
                nearest = std::min(nearest, std::hypot(p.x - x, p.y - y));
            EXPECT_LT(nearest, 1e-6) << "corner at radius " << radius << ", side " << side;
        }
    }
}

// Grown by 8.5, no sample may fall inside the sector, and the nearest sample must be 8.5 away.
// Samples whose nearest feature is a corner are left out of the farthest check.
TEST_P(SectorOutlineCases, GrownStaysItsOffsetAwayAllRound) {
    const ReferenceSector ref = reference();
    const double L = 8.5;
    const Outline o = sectorOutline(placeSector(GetParam().params, GetParam().R), L);
    double nearest = 1e300, farthest = 0;
    forEachSample(o, [&](const Point& p) {
        bool corner = false;
        const double d = ref.distanceToOutline(p.x, p.y, &corner);
        EXPECT_FALSE(ref.contains(p.x, p.y));
        nearest = std::min(nearest, d);
        if (!corner)
            farthest = std::max(farthest, d);
    });
    EXPECT_NEAR(nearest, L, 1e-5);
    EXPECT_NEAR(farthest, L, 1e-5);
}

// The trim box of a print file: the reference sector's extent, from its rims sampled finely
// (a wide fan's outer rim turns through axis directions between its corners).
TEST_P(SectorOutlineCases, BoundsAreTheSectorsExtent) {
    const ReferenceSector ref = reference();
    Rect e{1e300, 1e300, -1e300, -1e300};
    // Samples both rims from corner to corner, 100001 points each, and takes the extent of those
    // points as the expected bounds.
    const int steps = 100000;
    for (double radius : {ref.inner, ref.outer}) {
        for (int k = 0; k <= steps; ++k) {
            const double a = -ref.angle / 2 + ref.angle * k / steps;
            const double x = ref.apexX + radius * std::sin(a);
            const double y = ref.apexY + radius * std::cos(a) * (ref.downward ? -1 : 1);
            e = {std::min(e.x0, x), std::min(e.y0, y), std::max(e.x1, x), std::max(e.y1, y)};
        }
    }
    const SectorPlace place = placeSector(GetParam().params, GetParam().R);
    const Rect b = sectorBounds(place);
    EXPECT_NEAR(b.x0, e.x0, 1e-6);
    EXPECT_NEAR(b.y0, e.y0, 1e-6);
    EXPECT_NEAR(b.x1, e.x1, 1e-6);
    EXPECT_NEAR(b.y1, e.y1, 1e-6);
    const SectorFigures f =
        sectorFigures(GetParam().R.width(), GetParam().R.height(), GetParam().params);
    // sectorFigures on R's own width and height must give a box the size of those bounds.
    EXPECT_NEAR(f.boxWidth, b.width(), 1e-9);
    EXPECT_NEAR(f.boxHeight, b.height(), 1e-9);
}

// Cups fitted at the top and at the middle, on rectangles away from the origin, including a
// negative x, plus a bowl widening downward, a wide fan and a large lampshade.
INSTANTIATE_TEST_SUITE_P(
    Cases, SectorOutlineCases,
    ::testing::Values(
        OutlineCase{"cup_top", {226.77, 170.08, fxpipe::Top}, Fit::Top, {10, 20, 260, 290}},
        OutlineCase{
            "cup_middle", {226.77, 170.08, fxpipe::Middle}, Fit::Middle, {-40, 0, 210, 269}},
        OutlineCase{"bowl_downward", {80, 120, fxpipe::Bottom}, Fit::Bottom, {0, 0, 200, 50}},
        OutlineCase{"wide_fan", {40, 20, fxpipe::Top}, Fit::Top, {0, 0, 50, 10}},
        OutlineCase{"lampshade", {850, 425, fxpipe::Bottom}, Fit::Bottom, {0, 0, 1300, 560}}),
    tessaly::test::caseName);

// A cylinder's outline is the label rectangle grown by 3 on every side, in 4 curves. Point 0 is
// the top-left corner (-3, 53), and point 6, two curves later, is the bottom-right corner (303,
// -3).
TEST(SectorOutline, OfACylinderIsTheLabelGrownEvenly) {
    const Outline o = sectorOutline(placeSector({100, 100, fxpipe::Top}, {0, 0, 300, 50}), 3);
    ASSERT_EQ(o.curves(), 4);
    EXPECT_DOUBLE_EQ(o.points[0].x, -3);
    EXPECT_DOUBLE_EQ(o.points[0].y, 53);
    EXPECT_DOUBLE_EQ(o.points[6].x, 303);
    EXPECT_DOUBLE_EQ(o.points[6].y, -3);
}

TEST(SectorOutline, GrownPastTheApexMeetsOnTheMiddleLine) {
    // Radii 20 and 10 around an apex at the origin; grown by 6, the inner arc is gone.
    const SectorPlace place = placeSector({40, 20, fxpipe::Top}, {-10, 10, 10, 20});
    const Outline o = sectorOutline(place, 6);
    // The point four from the end is the start of the last curve. The sides, offset by 6, meet on
    // the axis 6 / sin(angle / 2) below the apex, which is 6 / sin(0.5) ≈ 12.5 here.
    const Point tip = o.points[o.points.size() - 4];
    EXPECT_NEAR(tip.x, place.apex.x, 1e-9);
    EXPECT_NEAR(tip.y, place.apex.y - 6 / std::sin(place.angle / 2), 1e-9);
}

}  // namespace
}  // namespace plugin
