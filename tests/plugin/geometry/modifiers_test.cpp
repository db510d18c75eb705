#include "modifiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "case_name.h"
#include "near.h"

namespace plugin {
namespace {

constexpr int32_t I = 16;
constexpr int32_t J = 8;

double distance(const Point& a, const Point& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Diameters 120 over 80 on a 200 by 50 label, fitted at the top. The radii 60 and 40 differ by 20
// over the height 50, so the rims lie Rt = 50 × 60 / 20 = 150 and Rb = 100 from the apex. θ is 200
// / 150 = 4/3, the apex is at (100, -100), and the bottom arc is 100 × 4/3.
TEST(CurveModifier, WorkedLayout) {
    const Rect R{0, 0, 200, 50};
    const CurveModifier m({120, 80, fxpipe::Top}, I, J, R, R);

    EXPECT_NEAR(m.Rt, 150, 1e-9);
    EXPECT_NEAR(m.Rb, 100, 1e-9);
    EXPECT_NEAR(m.theta, 4.0 / 3.0, 1e-12);
    EXPECT_POINT_NEAR((Point{m.cx, m.apexY}), (Point{100, -100}), 1e-9);
    EXPECT_NEAR(m.topArc, 200, 1e-9);
    EXPECT_NEAR(m.bottomArc, 133.3333333, 1e-6);
    EXPECT_FALSE(m.flip);

    // Column 8 of 16 is the middle and row 8 is the top, so this point sits at the top centre,
    // where the directions line up with the axes.
    const VertexFrame centreTop = m.vertex(8, 8);
    EXPECT_POINT_NEAR(centreTop.position, (Point{100, 50}), 1e-3);
    EXPECT_POINT_NEAR(centreTop.uDir, (Point{1, 0}), 1e-6);
    EXPECT_POINT_NEAR(centreTop.vDir, (Point{0, 1}), 1e-6);
    EXPECT_POINT_NEAR(m.vertex(8, 0).position, (Point{100, 0}), 1e-3);
    // The corner lies on radius 100 at an angle of 2/3 from the vertical: x = 100 - 100 sin(2/3) ≈
    // 38.163 and y = -100 + 100 cos(2/3) ≈ -21.411. Its uDir is the tangent (cos, sin) of that
    // angle.
    EXPECT_POINT_NEAR(m.vertex(0, 0).position, (Point{38.163, -21.411}), 1e-3);
    EXPECT_POINT_NEAR(m.vertex(0, 0).uDir, (Point{0.78589, 0.61837}), 1e-5);
    EXPECT_POINT_NEAR(m.vertex(0, 8).position, (Point{7.2445, 17.883}), 1e-3);
    EXPECT_POINT_NEAR(m.vertex(16, 8).position, (Point{192.755, 17.883}), 1e-3);
    // At half height the radius is 125, and 125 × 4/3 ≈ 166.667.
    EXPECT_NEAR(m.rowLength(0.5f), 166.667, 1e-3);
}

// When the bottom is wider, the radii turn negative, flip is set and the apex moves above the
// label.
TEST(CurveModifier, ConeWideningDownwardHasItsApexAboveTheLabel) {
    const Rect R{0, 0, 200, 50};
    const CurveModifier m({80, 120, fxpipe::Middle}, I, J, R, R);
    EXPECT_TRUE(m.flip);
    EXPECT_LT(m.Rt, 0);
    EXPECT_LT(m.Rb, 0);
    EXPECT_GT(m.apexY, R.y1);
    // The top edge is the inner, shorter arc.
    EXPECT_LT(m.topArc, m.bottomArc);
    EXPECT_GT(m.vertex(0, J).position.x, m.vertex(0, 0).position.x)
        << "the left column leans outward towards the wider bottom";
}

// Each row puts the label's edges on grid lines: B is 256 × 80 with I = 16 and J = 8, so a
// column is 16 wide and a row 10 high.
struct Layout {
    const char* name;
    double top, bottom;
    fxpipe::eAlignment alignment;
    double mL, mR, mB0, mB1;  // frame margins left, right, below and above the label
};

void PrintTo(const Layout& l, std::ostream* out) {
    *out << l.name;
}

class CurveLayout : public ::testing::TestWithParam<Layout> {};

// Where the two outermost columns meet: the cone's apex, found from the mesh alone.
Point apexOf(const IModifier& m) {
    const Point a = m.vertex(0, 0).position, b = m.vertex(0, J).position;
    const Point c = m.vertex(I, 0).position, d = m.vertex(I, J).position;
    const double d1x = b.x - a.x, d1y = b.y - a.y, d2x = d.x - c.x, d2y = d.y - c.y;
    // Intersects a + t(b - a) with c + s(d - c) by Cramer's rule. The denominator is the cross
    // product of the two column directions, which would be zero for parallel columns, as on a
    // cylinder; no case here is a cylinder.
    const double t = ((c.x - a.x) * d2y - (c.y - a.y) * d2x) / (d1x * d2y - d1y * d2x);
    return {a.x + t * d1x, a.y + t * d1y};
}

// The remainder brings the difference into [-π, π], and fabs then gives an angle in [0, π],
// unaffected by atan2's jump at ±π.
double angleBetween(const Point& apex, const Point& p, const Point& q) {
    const double a = std::atan2(p.y - apex.y, p.x - apex.x);
    const double b = std::atan2(q.y - apex.y, q.x - apex.x);
    return std::fabs(std::remainder(a - b, 2 * M_PI));
}

// R sits inside a 256 by 80 B by its margins, and its edges fall on grid lines. For "widening up,
// top", W = 192 and H = 50, which puts the columns at 1 and 13 and the rows at 1 and 6.
TEST_P(CurveLayout, LabelLandsOnTheContainer) {
    const Layout& l = GetParam();
    const double W = 256 - l.mL - l.mR;
    const double H = 80 - l.mB0 - l.mB1;
    const Rect B{0, 0, 256, 80};
    const Rect R{l.mL, l.mB0, l.mL + W, l.mB0 + H};
    const int32_t left = static_cast<int32_t>(l.mL / 16),
                  right = static_cast<int32_t>((l.mL + W) / 16);
    const int32_t bottom = static_cast<int32_t>(l.mB0 / 10),
                  top = static_cast<int32_t>((l.mB0 + H) / 10);

    const CurveModifier m({l.top, l.bottom, l.alignment}, I, J, R, B);
    const Point apex = apexOf(m);
    // The sine of the cone's half-angle, from the container itself.
    const double s = std::fabs(l.top - l.bottom) / 2 / H;

    for (int32_t i = 0; i <= I; ++i) {
        SCOPED_TRACE(::testing::Message() << "column " << i);
        const Point bottomEdge = m.vertex(i, bottom).position;
        const Point topEdge = m.vertex(i, top).position;
        // Distance from the apex times the half-angle's sine is the container's radius there.
        EXPECT_NEAR(distance(apex, bottomEdge) * s, l.bottom / 2, 1e-3);
        EXPECT_NEAR(distance(apex, topEdge) * s, l.top / 2, 1e-3);
        // The frame's edges lie their margins beyond the label's, below and above.
        const Point frameBottom = m.vertex(i, 0).position;
        const Point frameTop = m.vertex(i, J).position;
        EXPECT_NEAR(distance(frameBottom, bottomEdge), l.mB0, 1e-3);
        EXPECT_NEAR(distance(frameTop, topEdge), l.mB1, 1e-3);
        // Along the column's upward direction, the label's bottom must not lie below the frame's
        // bottom, and the label's top must lie above its bottom.
        const Point up = m.vertex(i, 0).vDir;
        EXPECT_GE((bottomEdge.x - frameBottom.x) * up.x + (bottomEdge.y - frameBottom.y) * up.y, 0);
        EXPECT_GT((topEdge.x - bottomEdge.x) * up.x + (topEdge.y - bottomEdge.y) * up.y, 0);
    }

    // The edge the width is fitted to is exactly as long as the artwork is wide.
    const double rBottom = distance(apex, m.vertex(left, bottom).position);
    const double rTop = distance(apex, m.vertex(left, top).position);
    const double fitted = l.alignment == fxpipe::Top      ? rTop
                          : l.alignment == fxpipe::Bottom ? rBottom
                                                          : (rTop + rBottom) / 2;
    const double angle =
        angleBetween(apex, m.vertex(left, bottom).position, m.vertex(right, bottom).position);
    EXPECT_NEAR(angle * fitted, W, 1e-3);
}

// Covers both widening directions and all three alignments; the margins are multiples of 16 and
// 10, so the label's edges fall on grid lines.
INSTANTIATE_TEST_SUITE_P(
    Margins, CurveLayout,
    ::testing::Values(Layout{"no margins", 120, 80, fxpipe::Top, 0, 0, 0, 0},
                      Layout{"widening up, top", 120, 80, fxpipe::Top, 16, 48, 10, 20},
                      Layout{"widening up, middle", 120, 80, fxpipe::Middle, 32, 32, 20, 10},
                      Layout{"widening up, bottom", 100, 60, fxpipe::Bottom, 48, 0, 0, 30},
                      Layout{"widening down, bottom", 80, 120, fxpipe::Bottom, 16, 48, 10, 20},
                      Layout{"widening down, middle", 80, 120, fxpipe::Middle, 0, 64, 20, 10},
                      Layout{"widening down, top", 60, 100, fxpipe::Top, 16, 16, 30, 0}),
    tessaly::test::caseName);

// The vertices spread evenly over B, so column 4 of 16 is at x 50 and row 2 of 8 is at y 12.5. The
// directions are exact axes, and rowLength is R's width of 180 whatever the height.
TEST(FlatModifier, IsARegularGridOverTheFrame) {
    const Rect R{10, 5, 190, 45};
    const Rect B{0, 0, 200, 50};
    const FlatModifier m(I, J, R, B);
    EXPECT_POINT_NEAR(m.vertex(0, 0).position, (Point{0, 0}), 1e-9);
    EXPECT_POINT_NEAR(m.vertex(I, J).position, (Point{200, 50}), 1e-9);
    EXPECT_POINT_NEAR(m.vertex(4, 2).position, (Point{50, 12.5}), 1e-9);
    EXPECT_POINT_NEAR(m.vertex(4, 2).uDir, (Point{1, 0}), 0);
    EXPECT_POINT_NEAR(m.vertex(4, 2).vDir, (Point{0, 1}), 0);
    EXPECT_EQ(m.rowLength(0.3f), 180);
}

// Each case must throw PARM from the constructor: a NaN or infinite diameter, a fitted top
// diameter of 0, a radius of 1e40 (above the largest float, about 3.4e38), or a NaN label width.
TEST(Modifiers, RefuseToLayOutANonFiniteMesh) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const Rect R{0, 0, 200, 50};

    struct Bad {
        const char* name;
        ConeParams params;
        Rect R;
    } cases[] = {
        {"NaN diameter", {nan, 80, fxpipe::Top}, R},
        {"infinite diameter", {120, inf, fxpipe::Bottom}, R},
        {"zero fitted radius", {0, 80, fxpipe::Top}, R},
        {"radius beyond single precision", {1e40, 0, fxpipe::Top}, Rect{0, 0, 200, 1e40}},
        {"NaN label", {120, 80, fxpipe::Top}, Rect{0, 0, nan, 50}},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            CurveModifier m(c.params, I, J, c.R, c.R);
            ADD_FAILURE() << "laid out, vertex (0, 0) at " << m.vertex(0, 0).position.x;
        } catch (const Exception& e) {
            EXPECT_EQ(e.code, PARM);
        }
    }
    // FlatModifier also refuses a frame B with an infinite or NaN coordinate.
    EXPECT_THROW(FlatModifier(I, J, R, Rect{0, 0, inf, 50}), Exception);
    EXPECT_THROW(FlatModifier(I, J, R, Rect{0, nan, 200, 50}), Exception);
}

}  // namespace
}  // namespace plugin
