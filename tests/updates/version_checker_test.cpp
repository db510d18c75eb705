/*
 * Checks VersionChecker against a table of named comparison cases, and checks that malformed
 * version texts are refused with the exact error message. Each table row becomes its own test,
 * named after the row.
 */
#include "version_checker.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "case_name.h"

namespace {

// One row of the table: is_newer(offered, current) must give `newer`, and `name` becomes the name
// of the generated test.
struct Comparison {
    std::string name;
    const char* offered;
    const char* current;
    bool newer;
};

// GoogleTest finds this printer through argument-dependent lookup, so a failing row is reported by
// its name instead of as raw bytes.
void PrintTo(const Comparison& c, std::ostream* out) {
    *out << c.name;
}

class VersionComparison : public ::testing::TestWithParam<Comparison> {};

TEST_P(VersionComparison, ComparesNumbersPartByPart) {
    const Comparison& c = GetParam();
    EXPECT_EQ(VersionChecker::is_newer(c.offered, c.current), c.newer);
}

// For example "1.10" against "1.9" parses to {1,10,0} and {1,9,0}, so it is newer, although a
// plain text comparison would rank it lower.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionComparison,
    ::testing::Values(Comparison{"equal_is_not_newer", "1.5.1", "1.5.1", false},
                      Comparison{"numeric_not_textual", "1.10", "1.9", true},
                      Comparison{"older_minor", "1.9", "1.10", false},
                      Comparison{"major_wins_over_the_rest", "2.0.0", "1.99.99", true},
                      Comparison{"patch_decides_last", "1.5.2", "1.5.1", true},
                      Comparison{"missing_parts_are_zero", "1.5", "1.5.0", false},
                      Comparison{"fourth_part_is_ignored", "1.9.0.7", "1.9.0", false},
                      Comparison{"blanks_around_are_trimmed", " 1.6 \n", "1.5.1", true}),
    tessaly::test::caseName);

TEST(VersionChecker, RefusesPartsThatAreNoNumbers) {
    // The empty text splits into one empty part, and "1.2." ends with one, so both fail in the
    // same way as a letter does.
    for (const char* text : {"1.x", "", "1..2", "1.2.", "v1.2", "1.2.3beta"}) {
        try {
            VersionChecker::parse_version(text);
            // ADD_FAILURE records the failure and lets the loop go on, so every text in the list
            // is tried.
            ADD_FAILURE() << "parsed '" << text << "'";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(),
                         "VersionChecker::parse_version(): can't parse version into number")
                << text;
        }
    }
    // Only the first three parts are read at all.
    EXPECT_EQ(VersionChecker::parse_version("3.2.1.x"), (VersionChecker::Version{3, 2, 1}));
}

}  // namespace
