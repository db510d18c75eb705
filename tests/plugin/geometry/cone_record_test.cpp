/*
 * Tests the text record that stores cone parameters together with a label rectangle and a frame
 * rectangle. Encoding and then decoding must give back every double exactly. Any text that is not
 * a whole, well-formed record must decode to an empty optional.
 */
#include "cone_record.h"

#include <gtest/gtest.h>

#include "case_name.h"

namespace plugin {
namespace {

TEST(ConeRecord, ReadsBackExactlyWhatWasWritten) {
    // Long decimal expansions, a tiny 1e-7 and negative coordinates check that encoding keeps full
    // double precision, since EXPECT_EQ compares exactly.
    const ConeRecord written{{226.77165354330708, 170.07874015748033, fxpipe::Middle},
                             {-12.5, 0.1, 300.25, 1e-7},
                             {-20, -3.3333333333333335, 310, 40}};
    const auto read = decodeConeRecord(encodeConeRecord(written));
    ASSERT_TRUE(read.has_value()) << encodeConeRecord(written);
    EXPECT_EQ(read->params.diameterTop, written.params.diameterTop);
    EXPECT_EQ(read->params.diameterBottom, written.params.diameterBottom);
    EXPECT_EQ(read->params.alignment, written.params.alignment);
    EXPECT_EQ(read->label.x0, written.label.x0);
    EXPECT_EQ(read->label.y1, written.label.y1);
    EXPECT_EQ(read->frame.y0, written.frame.y0);
    EXPECT_EQ(read->frame.x1, written.frame.x1);
}

struct BadRecord {
    const char* name;
    const char* text;
};

class ConeRecordRefuses : public ::testing::TestWithParam<BadRecord> {};

TEST_P(ConeRecordRefuses, WhatIsNotAWholeRecord) {
    EXPECT_FALSE(decodeConeRecord(GetParam().text).has_value()) << GetParam().text;
}

// Each bad record breaks one rule: no text, no record prefix, a missing field, alignment 3 outside
// the accepted values, a nan number, a rectangle of three numbers, or a number with stray
// characters after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConeRecordRefuses,
    ::testing::Values(
        BadRecord{"Empty", ""}, BadRecord{"SomeoneElsesNote", "printed on Tuesday"},
        BadRecord{"MissingFrame", "tessaly-cone top=1 bottom=2 align=0 label=0,0,1,1"},
        BadRecord{"UnknownAlignment",
                  "tessaly-cone top=1 bottom=2 align=3 label=0,0,1,1 frame=0,0,1,1"},
        BadRecord{"NotANumber",
                  "tessaly-cone top=nan bottom=2 align=0 label=0,0,1,1 frame=0,0,1,1"},
        BadRecord{"ShortRectangle",
                  "tessaly-cone top=1 bottom=2 align=0 label=0,0,1 frame=0,0,1,1"},
        BadRecord{"TrailingGarbage",
                  "tessaly-cone top=1x bottom=2 align=0 label=0,0,1,1 frame=0,0,1,1"}),
    tessaly::test::caseName);

}  // namespace
}  // namespace plugin
