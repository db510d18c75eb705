/*
 * Checks that LabelScript::parse turns a short text into optional top and bottom diameters, an
 * optional alignment and a commit-or-cancel flag, and that ScriptLength::toPoints converts a
 * diameter to points. Accepted scripts come from a parameterised table and are compared after
 * conversion at 25.4 / 72 millimetres per ruler unit. Refused scripts must throw ScriptError with
 * a message containing a given phrase. Two plain tests pin the ruler scale rule and the allowed
 * diameter range.
 */
#include "label_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "case_name.h"

namespace {

struct GoodScript {
    const char* name;
    const char* text;
    // The test checks this with isnan and then expects the parsed optional to be empty instead of
    // comparing numbers.
    double topPoints;     // NAN: not given
    double bottomPoints;  // NAN: not given
    // Compared against script.alignment.value_or(-1), so an absent alignment and -1 meet; the
    // table shows middle as 1 and bottom as 2.
    int alignment;        // -1: not given
    bool commit;
};

// Lets gtest print a failing case by its name rather than as raw struct bytes.
void PrintTo(const GoodScript& c, std::ostream* out) {
    *out << c.name;
}

// Ruler unit of the examples: millimetres, 25.4 / 72 of them per point.
constexpr double kMillimetresPerPoint = 25.4 / 72;

class ScriptParsing : public ::testing::TestWithParam<GoodScript> {};

TEST_P(ScriptParsing, ReadsDiametersAlignmentAndAction) {
    const GoodScript& c = GetParam();
    const LabelScript script = LabelScript::parse(c.text);
    if (std::isnan(c.topPoints)) {
        EXPECT_FALSE(script.top);
    } else {
        ASSERT_TRUE(script.top);
        // With the ruler scale, a bare 25.4 gives 25.4 / (25.4 / 72) = 72 points and 12.7 gives
        // 36, as in the ruler_unit case.
        EXPECT_NEAR(script.top->toPoints(kMillimetresPerPoint), c.topPoints, 1e-9);
    }
    if (std::isnan(c.bottomPoints)) {
        EXPECT_FALSE(script.bottom);
    } else {
        ASSERT_TRUE(script.bottom);
        EXPECT_NEAR(script.bottom->toPoints(kMillimetresPerPoint), c.bottomPoints, 1e-9);
    }
    EXPECT_EQ(script.alignment.value_or(-1), c.alignment);
    EXPECT_EQ(script.commit, c.commit);
}

// Entries may be separated by ';', spaces or newlines, keys and words ignore case, and 1in,
// 2.54cm, 25.4mm and 7.2e1pt all give 72 points.
INSTANTIATE_TEST_SUITE_P(
    Good, ScriptParsing,
    ::testing::Values(
        GoodScript{"units", "top=1in; bottom=2.54cm; align=middle; commit", 72, 72, 1, true},
        GoodScript{"millimetres_and_points", "top=25.4mm bottom=36pt cancel", 72, 36, -1, false},
        GoodScript{"ruler_unit", "top=25.4\nbottom=12.7\ncommit", 72, 36, -1, true},
        GoodScript{"action_only", "cancel", NAN, NAN, -1, false},
        GoodScript{"any_case_and_order", "COMMIT;Align=Bottom;Bottom=1IN;", NAN, 72, 2, true},
        GoodScript{"exponent", "top=7.2e1pt commit", 72, NAN, -1, true}),
    tessaly::test::caseName);

struct BadScript {
    const char* name;
    const char* text;
    const char* complaint;
};

void PrintTo(const BadScript& c, std::ostream* out) {
    *out << c.name;
}

class MalformedScript : public ::testing::TestWithParam<BadScript> {};

TEST_P(MalformedScript, IsRefusedWithAReason) {
    try {
        LabelScript::parse(GetParam().text);
        // Reached only when parse returns, so accepting a bad script fails the case.
        FAIL() << "accepted";
    } catch (const ScriptError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr(GetParam().complaint));
    }
}

// A unit must touch its number: in "top=3 mm" the lone 'mm' is its own unknown entry, and 1e999
// overflows a double.
INSTANTIATE_TEST_SUITE_P(
    Bad, MalformedScript,
    ::testing::Values(BadScript{"empty", "", "commit or cancel"},
                      BadScript{"no_action", "top=10mm bottom=8mm", "commit or cancel"},
                      BadScript{"both_actions", "commit cancel", "once"},
                      BadScript{"unknown_key", "height=3 commit", "unknown entry 'height=3'"},
                      BadScript{"unknown_word", "top=3 commmit", "unknown entry 'commmit'"},
                      BadScript{"unit_apart", "top=3 mm commit", "unknown entry 'mm'"},
                      BadScript{"unknown_unit", "top=3px commit", "unknown unit 'px'"},
                      BadScript{"not_a_number", "bottom=wide commit", "'bottom' needs a number"},
                      BadScript{"empty_value", "top= commit", "'top' needs a number"},
                      BadScript{"twice", "top=1 top=2 commit", "'top' is given twice"},
                      BadScript{"bad_alignment", "align=left commit", "top, middle or bottom"},
                      BadScript{"value_on_action", "commit=yes", "takes no value"},
                      BadScript{"overflow", "top=1e999 commit", "not a usable number"}),
    tessaly::test::caseName);

// Ruler lengths need a scale that is not 0 or NaN, while a point length ignores the scale and
// gives 10 even at 0.
TEST(ScriptLength, ARulerLengthNeedsAUsableScale) {
    const ScriptLength ruler{10, ScriptLength::Unit::Ruler};
    EXPECT_THROW(ruler.toPoints(0), ScriptError);
    EXPECT_THROW(ruler.toPoints(NAN), ScriptError);
    const ScriptLength points{10, ScriptLength::Unit::Point};
    EXPECT_EQ(points.toPoints(0), 10);
}

TEST(ScriptLength, ADiameterIsMoreThanNothingAndAtMostAHundredMetres) {
    using Unit = ScriptLength::Unit;
    // 100000 mm, that is 100 m, is the largest accepted and gives about 283464.57 points.
    EXPECT_NEAR((ScriptLength{100000, Unit::Millimetre}.toPoints(1)), 100000 * 72 / 25.4, 1e-6);
    for (const ScriptLength& refused :
         {ScriptLength{0, Unit::Point}, ScriptLength{-80, Unit::Millimetre},
          ScriptLength{100001, Unit::Millimetre}, ScriptLength{1e9, Unit::Point},
          ScriptLength{1e12, Unit::Ruler}}) {
        // The streamed value names which refused length was let through.
        EXPECT_THROW(refused.toPoints(1), ScriptError) << refused.value;
    }
}

}  // namespace
