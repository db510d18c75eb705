// The mock-up options of the batch mode: what they accept and how they refuse.

#include <gtest/gtest.h>

#include "batch.h"
#include "case_name.h"
#include "mockup_options.h"

namespace tessaly::test {
namespace {

// A batch job that parses on its own; each test appends mock-up options to it.
const QStringList kJob = {"--batch", "in.svg", "--artboard", "--output", "out.svg"};

// EXPECT rather than ASSERT so a failed parse still returns the batch options, with the parser's
// message attached.
easel::BatchOptions parsed(const QStringList& extra) {
    easel::EaselArguments arguments;
    QString error;
    // kJob + extra keeps the job's own arguments first, so the mock-up options are always parsed
    // after them.
    EXPECT_TRUE(easel::parseArguments(kJob + extra, &arguments, &error)) << error.toStdString();
    return arguments.batch;
}

// Both forms of option value are accepted, a separate argument and "=", as --mockup-turntable=12
// shows.
TEST(MockupOptions, TakeTheirValues) {
    const easel::MockupOptions m =
        parsed({"--mockup", "cup.png", "--mockup-view", "Back", "--mockup-turntable=12",
                "--mockup-projection", "orthographic", "--mockup-size", "640x480",
                "--mockup-elevation", "-20"})
            .mockup;
    EXPECT_EQ(m.file, "cup.png");
    // The view name is matched without case and stored lowercase; "back" maps to azimuth 180.
    EXPECT_EQ(m.view, "back");
    EXPECT_EQ(m.turntable, 12);
    EXPECT_EQ(m.projection, easel::Projection::Orthographic);
    EXPECT_EQ(m.size, QSize(640, 480));
    EXPECT_EQ(m.elevation, -20);
    EXPECT_EQ(easel::viewAzimuth(m.view), 180);

    // Without the other options: front view, perspective projection and turntable 0.
    const easel::MockupOptions defaults = parsed({"--mockup", "cup.png"}).mockup;
    EXPECT_EQ(defaults.view, "front");
    EXPECT_EQ(defaults.projection, easel::Projection::Perspective);
    EXPECT_EQ(defaults.turntable, 0);
    // Without --mockup the file stays empty, meaning no mock-up picture.
    EXPECT_TRUE(parsed({}).mockup.file.isEmpty());
}

// The picture would replace the job's own output.
TEST(MockupOptions, RefuseTheOutputsOwnFile) {
    // "x.png" and "./x.png" are spelled differently but name one file, so the check goes beyond
    // the raw text.
    easel::EaselArguments arguments;
    QString error;
    EXPECT_FALSE(easel::parseArguments(
        {"--batch", "in.svg", "--artboard", "--output", "x.png", "--mockup", "./x.png"}, &arguments,
        &error));
    EXPECT_TRUE(error.contains("the same file")) << error.toStdString();
}

struct RefusedCase {
    std::string name;
    QStringList arguments;
    // Only a part of the message is checked, through contains.
    QString message;  // a part of the message
};

class MockupOptionsRefuse : public ::testing::TestWithParam<RefusedCase> {};

// Each case must fail, and its error must contain the expected text.
TEST_P(MockupOptionsRefuse, WithAMessageNamingTheOption) {
    easel::EaselArguments arguments;
    QString error;
    EXPECT_FALSE(easel::parseArguments(kJob + GetParam().arguments, &arguments, &error));
    EXPECT_TRUE(error.contains(GetParam().message))
        << error.toStdString() << "\nlacks: " << GetParam().message.toStdString();
}

// Limits shown: size from 16 to 8192 each way, turntable from 1 to 360, elevation from -80 to 80.
// A valid turntable count and size can still be refused together as too large a strip, as with 100
// views at 800x800.
INSTANTIATE_TEST_SUITE_P(
    Cases, MockupOptionsRefuse,
    ::testing::Values(
        RefusedCase{"unknown_view",
                    {"--mockup", "c.png", "--mockup-view", "top"},
                    "--mockup-view takes front, back, left or right, not 'top'"},
        RefusedCase{"zero_size", {"--mockup", "c.png", "--mockup-size", "0x0"}, "--mockup-size"},
        RefusedCase{"huge_size",
                    {"--mockup", "c.png", "--mockup-size", "100000x100000"},
                    "each from 16 to 8192"},
        RefusedCase{
            "size_without_height", {"--mockup", "c.png", "--mockup-size", "800"}, "WIDTHxHEIGHT"},
        RefusedCase{
            "no_views", {"--mockup", "c.png", "--mockup-turntable", "0"}, "from 1 to 360, not '0'"},
        RefusedCase{"a_thousand_views",
                    {"--mockup", "c.png", "--mockup-turntable", "1000"},
                    "from 1 to 360, not '1000'"},
        RefusedCase{"strip_too_wide",
                    {"--mockup", "c.png", "--mockup-turntable", "100", "--mockup-size", "800x800"},
                    "too large a picture"},
        RefusedCase{"unknown_projection",
                    {"--mockup", "c.png", "--mockup-projection", "fisheye"},
                    "perspective or orthographic"},
        RefusedCase{
            "steep_elevation", {"--mockup", "c.png", "--mockup-elevation", "90"}, "-80 to 80"},
        RefusedCase{"not_a_png", {"--mockup", "c.jpg"}, "ending in .png"},
        RefusedCase{"given_twice", {"--mockup", "a.png", "--mockup", "b.png"}, "given twice"},
        RefusedCase{"view_without_picture",
                    {"--mockup-view", "back"},
                    "--mockup-view needs --mockup FILE.png"},
        RefusedCase{"missing_value", {"--mockup", "c.png", "--mockup-size"}, "needs a value"}),
    caseName);

}  // namespace
}  // namespace tessaly::test
