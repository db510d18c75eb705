#include "box_fit.h"

#include <gtest/gtest.h>

namespace easel {
namespace {

// One reading serves the root's view box, nested viewports and pictures: what it makes of
// each form of the attribute, the malformed ones included.
TEST(BoxFit, ReadsAlignAndMeetOrSliceAfterAnOptionalDefer) {
    struct Case {
        const char* text;
        bool none;
        double x, y;
        bool slice;
    } const cases[] = {
        {"", false, 0.5, 0.5, false},
        {"none", true, 0.5, 0.5, false},
        {"xMinYMax", false, 0, 1, false},
        {"  xMaxYMin   slice ", false, 1, 0, true},
        {"defer xMidYMin meet", false, 0.5, 0, false},
        {"defer none slice", true, 0.5, 0.5, true},
        {"slice", false, 0.5, 0.5, false},  // a lone keyword is an unknown alignment
        {"xMinYMin bogus slice", false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const BoxFit a = parseBoxFit(c.text);
        EXPECT_EQ(a.none, c.none);
        EXPECT_EQ(a.x, c.x);
        EXPECT_EQ(a.y, c.y);
        EXPECT_EQ(a.slice, c.slice);
    }
    EXPECT_EQ(parseBoxFit("xMidYMid meet").scale(2, 3), 2);
    EXPECT_EQ(parseBoxFit("xMidYMid slice").scale(2, 3), 3);
}

}  // namespace
}  // namespace easel
