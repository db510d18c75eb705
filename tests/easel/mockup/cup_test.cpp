// The container of a job's cone, and where the flat label's points land on it: the same
// sector as the plug-in's own layout.

#include <gtest/gtest.h>

#include <cmath>

#include "case_name.h"
#include "cup.h"
#include "modifiers.h"
#include "near.h"

namespace tessaly::test {
namespace {

using plugin::ConeParams;
using plugin::ConeRecord;
using plugin::Rect;

struct SectorCase {
    std::string name;
    ConeParams params;
    Rect label;
};

class CupSector : public ::testing::TestWithParam<SectorCase> {};

// The label's four corners and its centre line, wrapped and unrolled again, are where the
// plug-in's modifier put the mesh's corner vertices and middle column.
TEST_P(CupSector, LandsTheLabelOnTheModifiersSector) {
    const SectorCase& c = GetParam();
    const std::optional<easel::Cup> cup = easel::Cup::fromRecord({c.params, c.label, c.label});
    ASSERT_TRUE(cup.has_value());
    const plugin::CurveModifier m(c.params, 16, 8, c.label, c.label);
    const double h = cup->verticalHeight();
    auto point = [](const plugin::VertexFrame& v) { return QPointF(v.position.x, v.position.y); };
    // The modifier interpolates in single precision: a few float steps at the sector's radius.
    const double tolerance = 3e-7 * std::max(std::fabs(m.Rt), std::fabs(m.Rb)) + 1e-3;
    EXPECT_POINT_NEAR(cup->flatPoint(0, 0), point(m.vertex(0, 0)), tolerance);
    EXPECT_POINT_NEAR(cup->flatPoint(0, h), point(m.vertex(0, 8)), tolerance);
    EXPECT_POINT_NEAR(cup->flatPoint(cup->wrapAngle(0), 0), point(m.vertex(16, 0)), tolerance);
    EXPECT_POINT_NEAR(cup->flatPoint(cup->wrapAngle(h), h), point(m.vertex(16, 8)), tolerance);
    for (int j = 0; j <= 8; ++j) {
        EXPECT_POINT_NEAR(cup->flatPoint(cup->wrapAngle(0) / 2, h * j / 8), point(m.vertex(8, j)),
                          tolerance)
            << "row " << j;
    }
    // The container: diameters at the label's edges, the label's height along its side.
    EXPECT_NEAR(cup->topRadius() * 2, c.params.diameterTop, 1e-12);
    EXPECT_NEAR(cup->bottomRadius() * 2, c.params.diameterBottom, 1e-12);
    const double slope = cup->topRadius() - cup->bottomRadius();
    EXPECT_NEAR(std::hypot(h, slope), c.label.height(), 1e-9);
    // A length along the label's bottom edge is the same length round the container.
    EXPECT_NEAR(cup->wrapAngle(0) * cup->bottomRadius(), m.bottomArc, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CupSector,
    ::testing::Values(SectorCase{"worked_layout", {120, 80, fxpipe::Top}, {0, 0, 200, 50}},
                      SectorCase{"widens_downward", {80, 120, fxpipe::Middle}, {10, 20, 250, 90}},
                      SectorCase{"bottom_fitted", {100, 60, fxpipe::Bottom}, {-40, 5, 160, 45}},
                      SectorCase{"steep_side", {100, 80, fxpipe::Top}, {0, 0, 300, 10.5}},
                      SectorCase{
                          "nearly_a_cylinder", {100, 100.015, fxpipe::Top}, {0, 0, 200, 60}}),
    caseName);

TEST(Cup, TheWorkedLayoutsCornersAndHeight) {
    const std::optional<easel::Cup> cup =
        easel::Cup::fromRecord({{120, 80, fxpipe::Top}, {0, 0, 200, 50}, {0, 0, 200, 50}});
    ASSERT_TRUE(cup.has_value());
    EXPECT_NEAR(cup->verticalHeight(), std::sqrt(50.0 * 50 - 20 * 20), 1e-12);
    // theta = 4/3 of a sector whose cone has sin = 0.4: 10/3 radians round the container.
    EXPECT_NEAR(cup->wrapAngle(0), 10.0 / 3, 1e-12);
    EXPECT_POINT_NEAR(cup->flatPoint(0, cup->verticalHeight()), QPointF(7.2445, 17.883), 1e-3);
    EXPECT_POINT_NEAR(cup->flatPoint(0, 0), QPointF(38.163, -21.411), 1e-3);
}

// A cylinder's label is laid out unbent, so its points are the artwork's own.
TEST(Cup, ACylindersLabelWrapsUnbent) {
    const Rect R{10, 20, 330, 100};
    const std::optional<easel::Cup> cup = easel::Cup::fromRecord({{100, 100, fxpipe::Top}, R, R});
    ASSERT_TRUE(cup.has_value());
    EXPECT_TRUE(cup->cylinder());
    EXPECT_NEAR(cup->verticalHeight(), 80, 1e-12);
    EXPECT_NEAR(cup->wrapAngle(0), 320.0 / 50, 1e-12);
    EXPECT_POINT_NEAR(cup->flatPoint(0, 0), QPointF(10, 20), 1e-9);
    EXPECT_POINT_NEAR(cup->flatPoint(cup->wrapAngle(80), 80), QPointF(330, 100), 1e-9);
    EXPECT_POINT_NEAR(cup->flatPoint(1, 40), QPointF(60, 60), 1e-9);
}

struct RefusedCase {
    std::string name;
    ConeRecord record;
};

class CupRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(CupRefuses, ARecordThatMakesNoContainer) {
    EXPECT_FALSE(easel::Cup::fromRecord(GetParam().record).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CupRefuses,
    ::testing::Values(
        RefusedCase{"radii_further_apart_than_the_label_is_high",
                    {{120, 80, fxpipe::Top}, {0, 0, 200, 19}, {0, 0, 200, 19}}},
        RefusedCase{"no_height_left", {{100, 80, fxpipe::Top}, {0, 0, 300, 10}, {0, 0, 300, 10}}},
        RefusedCase{"no_top_to_fit_to", {{0, 80, fxpipe::Top}, {0, 0, 200, 50}, {0, 0, 200, 50}}},
        RefusedCase{"more_than_a_full_sector",
                    {{100, 80, fxpipe::Top}, {0, 0, 2000, 50}, {0, 0, 2000, 50}}},
        RefusedCase{"empty_label", {{100, 80, fxpipe::Top}, {0, 0, 0, 50}, {0, 0, 0, 50}}},
        RefusedCase{"negative_diameter",
                    {{-100, 80, fxpipe::Top}, {0, 0, 200, 50}, {0, 0, 200, 50}}}),
    caseName);

}  // namespace
}  // namespace tessaly::test
