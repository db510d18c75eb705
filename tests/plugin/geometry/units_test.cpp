/*
 * Checks the host's ruler-unit table, the CSS unit lookup and the length parser against sizes
 * derived only from unit definitions. Parameterised cases carry each expectation: every ruler code
 * must map to a unit with the given names and size in points. Where a CSS name exists, the CSS
 * lookup must agree with that size. Length strings must either split into a number and a
 * lowercased unit, or be refused as a whole.
 */
#include "units.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "case_name.h"

namespace plugin::units {
namespace {

// Expected sizes come from the definitions alone: 1 in = 72 pt = 25.4 mm, a pica is 12 pt, a
// CSS pixel is 1/96 in, the host's ruler pixel is a point and a foot is 12 in.
constexpr double kInch = 72;
// Points per millimetre is 72 / 25.4, about 2.835; a centimetre is 10 of these, about 28.35 pt,
// and a quarter millimetre about 0.709 pt.
constexpr double kMm = kInch / 25.4;

// One ruler code with its expected short name, CSS name and size in points; an empty CSS name
// marks a unit the CSS lookup does not know.
struct RulerCase {
    std::string name;
    int16_t code;
    const char* shortName;
    const char* cssName;
    double pointsPerUnit;
};

class RulerUnits : public ::testing::TestWithParam<RulerCase> {};

TEST_P(RulerUnits, HaveTheirDefinedSize) {
    const RulerCase& c = GetParam();
    const std::optional<RulerUnit> unit = rulerUnit(c.code);
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->code, c.code);
    EXPECT_STREQ(unit->name, c.shortName);
    EXPECT_STREQ(unit->cssName, c.cssName);
    // The tolerance is relative, so large units get a wider one: a foot is 864 pt, giving
    // 8.64e-10.
    EXPECT_NEAR(unit->pointsPerUnit, c.pointsPerUnit, 1e-12 * c.pointsPerUnit);
    // Units without a CSS name are skipped here, because the CSS lookup answers 0 for an empty
    // name.
    if (*c.cssName)
        EXPECT_NEAR(cssPointsPerUnit(c.cssName), c.pointsPerUnit, 1e-12 * c.pointsPerUnit);
}

INSTANTIATE_TEST_SUITE_P(Cases, RulerUnits,
                         ::testing::Values(RulerCase{"none", 0, "??", "pt", 1},
                                           RulerCase{"inches", 1, "in", "in", kInch},
                                           RulerCase{"centimetres", 2, "cm", "cm", 10 * kMm},
                                           RulerCase{"points", 3, "pt", "pt", 1},
                                           RulerCase{"picas", 4, "pc", "pc", 12},
                                           RulerCase{"millimetres", 5, "mm", "mm", kMm},
                                           RulerCase{"host pixels", 6, "px", "", 1},
                                           RulerCase{"quarter millimetres", 7, "qs", "Q", kMm / 4},
                                           RulerCase{"feet", 8, "ft", "", 12 * kInch}),
                         tessaly::test::caseName);

// The codes just outside the table, on either side of 0 through 8, give no unit.
TEST(RulerUnits, OnlyTheHostsCodesHaveAUnit) {
    EXPECT_FALSE(rulerUnit(-1));
    EXPECT_FALSE(rulerUnit(9));
}

TEST(CssUnits, APixelIsAQuarterLessThanAPoint) {
    EXPECT_DOUBLE_EQ(cssPointsPerUnit("px"), kInch / 96);
    EXPECT_DOUBLE_EQ(96 * cssPointsPerUnit("px"), cssPointsPerUnit("in"));
    // The quarter millimetre is accepted in either case, while "MM" is unknown, so only this unit
    // ignores case.
    EXPECT_DOUBLE_EQ(cssPointsPerUnit("q"), cssPointsPerUnit("Q"));
    for (const char* unknown : {"", "ft", "em", "MM", "qs", "??"})
        EXPECT_EQ(cssPointsPerUnit(unknown), 0) << unknown;
}

struct ParseCase {
    std::string name;
    const char* text;
    std::optional<double> value;  // nothing: refused
    const char* unit;
};

class ParseLength : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseLength, ReadsANumberAndItsUnit) {
    const ParseCase& c = GetParam();
    const std::optional<Length> l = parseLength(c.text);
    // Acceptance is compared first; a refused case stops here so the missing expected value is
    // never read.
    ASSERT_EQ(l.has_value(), c.value.has_value()) << c.text;
    if (!l)
        return;
    EXPECT_EQ(l->value, *c.value);
    EXPECT_EQ(l->unit, c.unit);
}

// Accepted: surrounding spaces, a sign, digits with at most one point on either side of them, then
// any letters, lowercased. Refused: no digits, an exponent, a comma, or anything after the unit.
INSTANTIATE_TEST_SUITE_P(Cases, ParseLength,
                         ::testing::Values(ParseCase{"plain", "80", 80.0, ""},
                                           ParseCase{"unit", "80mm", 80.0, "mm"},
                                           ParseCase{"spaces and case", "  3.5 IN ", 3.5, "in"},
                                           ParseCase{"leading point", ".5pt", 0.5, "pt"},
                                           ParseCase{"trailing point", "5.px", 5.0, "px"},
                                           ParseCase{"signs", "-2cm", -2.0, "cm"},
                                           ParseCase{"plus", "+2", 2.0, ""},
                                           ParseCase{"any letters", "7furlong", 7.0, "furlong"},
                                           ParseCase{"empty", "", std::nullopt, ""},
                                           ParseCase{"unit alone", "mm", std::nullopt, ""},
                                           ParseCase{"point alone", ".", std::nullopt, ""},
                                           ParseCase{"two points", "1.2.3", std::nullopt, ""},
                                           ParseCase{"exponent", "1e3", std::nullopt, ""},
                                           ParseCase{"comma", "3,5mm", std::nullopt, ""},
                                           ParseCase{"after the unit", "3mm;x", std::nullopt, ""}),
                         tessaly::test::caseName);

}  // namespace
}  // namespace plugin::units
