/*
 * Tests checkCone, which decides whether a label of width W and height H can go on a cone. The
 * cone is given by its top and bottom diameters and by the rim the label's width is fitted to.
 * checkCone either throws an Exception with code PARM and a fixed message, or fills a ConeCheck.
 * The ConeCheck says whether the cone counts as a cylinder, whether the label's ends overlap, and
 * what the fitted rim's circumference is. The wrap tests also run sectorFigures and wrapOverlaps
 * on the same inputs, and all three must agree on overlap.
 */
#include "cone.h"

#include "case_name.h"
#include "sector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace plugin {
namespace {

const char* const kTooSteep =
    "The difference between two cone radiuses is bigger than the label height. "
    "You can't make such label.";
const char* const kIntersects = "The resulting label intersects itself, it cannot be printed.";
const char* const kNotFinite = "The cone diameters must be finite numbers.";
const char* const kNotPositive = "The cone diameters must be greater than 0.";
const char* const kTooLarge = "The cone diameters must not be larger than 100 m.";
// 100 m in points: 100000 mm divided by 25.4 mm per inch, times 72 points per inch, about
// 283464.6.
const double kHundredMetres = 100000.0 / 25.4 * 72.0;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A null error means the case must be accepted, and then flat, overlaps and circumference are the
// expected results.
struct ConeCase {
    const char* name;
    double W, H, top, bottom;
    fxpipe::eAlignment alignment;
    // Either an error text, or the expected result.
    const char* error;
    bool flat, overlaps;
    double circumference;
};

ConeCase accepts(const char* name, double W, double H, double top, double bottom,
                 fxpipe::eAlignment alignment, bool flat, bool overlaps, double circumference) {
    return {name, W, H, top, bottom, alignment, nullptr, flat, overlaps, circumference};
}

// The flags and circumference are zeroed; they go unread, because the test returns once the error
// matches.
ConeCase rejects(const char* name, double W, double H, double top, double bottom,
                 fxpipe::eAlignment alignment, const char* error) {
    return {name, W, H, top, bottom, alignment, error, false, false, 0};
}

void PrintTo(const ConeCase& c, std::ostream* out) {
    *out << c.name;
}

class CheckCone : public ::testing::TestWithParam<ConeCase> {};

// Runs checkCone and keeps any Exception it throws. An expected error must match both code and
// message; otherwise no error may occur and the results must match.
TEST_P(CheckCone, DecidesAsExpected) {
    const ConeCase& c = GetParam();
    ConeCheck result;
    std::optional<Exception> error;
    try {
        checkCone(c.W, c.H, {c.top, c.bottom, c.alignment}, result);
    } catch (const Exception& e) {
        error = e;
    }

    if (c.error) {
        ASSERT_TRUE(error.has_value()) << "accepted, circumference " << result.circumference;
        EXPECT_EQ(error->code, PARM);
        EXPECT_EQ(error->message, c.error);
        return;
    }
    // The message is streamed only when the assertion fails, which is exactly when error holds a
    // value.
    ASSERT_FALSE(error.has_value()) << error->message;
    EXPECT_EQ(result.flat, c.flat);
    EXPECT_EQ(result.overlaps, c.overlaps);
    EXPECT_NEAR(result.circumference, c.circumference, 1e-9);
}

constexpr double pi = kPi;
// A sector of exactly 2π: the fitted radius 128 is a power of two, so W / f is exact.
constexpr double kFullTurnWidth = kTwoPi * 128;

// A 100 diameter cylinder has circumference 100π, about 314.16, so 300 fits and 320 overlaps.
// Diameters 0.015 apart still count as flat. Radii 50 and 40 differ by 10, equal to H, and pass,
// while H 9.99 is refused as too steep. The circumference follows the alignment: 120π for top, the
// mean 100π for middle, 80π for bottom. One ulp past a full turn is refused as self-intersecting.
// Finiteness is checked before sign, since -inf gives kNotFinite. The huge heights keep the
// steepness rule quiet, so the size limit is what refuses.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckCone,
    ::testing::Values(
        accepts("cylinder", 300, 50, 100, 100, fxpipe::Top, true, false, 100 * pi),
        accepts("cylinder too short", 320, 50, 100, 100, fxpipe::Bottom, true, true, 100 * pi),
        accepts("radius difference under tolerance", 300, 50, 100, 100.015, fxpipe::Bottom, true,
                false, 100 * pi),
        accepts("radius difference equals height", 100, 10, 100, 80, fxpipe::Top, false, false,
                100 * pi),
        rejects("radius difference above height", 100, 9.99, 100, 80, fxpipe::Top, kTooSteep),
        accepts("top alignment", 200, 50, 120, 80, fxpipe::Top, false, false, 120 * pi),
        accepts("middle alignment", 200, 50, 120, 80, fxpipe::Middle, false, false, 100 * pi),
        accepts("bottom alignment", 200, 50, 120, 80, fxpipe::Bottom, false, false, 80 * pi),
        // θ = 400 / 150 is wider than the whole unrolled cone, 2π × 0.4.
        accepts("label longer than the cone", 400, 50, 120, 80, fxpipe::Top, false, true, 120 * pi),
        accepts("sector of exactly a full turn", kFullTurnWidth, 64, 128, 64, fxpipe::Top, false,
                true, 128 * pi),
        rejects("sector beyond a full turn", std::nextafter(kFullTurnWidth, kInf), 64, 128, 64,
                fxpipe::Top, kIntersects),
        rejects("top diameter of zero", 200, 50, 0, 80, fxpipe::Top, kNotPositive),
        rejects("zero-width label on a zero radius", 0, 50, 0, 80, fxpipe::Top, kNotPositive),
        rejects("both diameters zero", 200, 50, 0, 0, fxpipe::Top, kNotPositive),
        rejects("negative bottom", 200, 50, 120, -80, fxpipe::Middle, kNotPositive),
        rejects("mirrored cone", 200, 50, -120, -80, fxpipe::Top, kNotPositive),
        accepts("cylinder of 100 m", 200, 50, kHundredMetres, kHundredMetres, fxpipe::Top, true,
                false, kHundredMetres* pi),
        rejects("just past 100 m", 200, 1e9, std::nextafter(kHundredMetres, kInf), 80,
                fxpipe::Bottom, kTooLarge),
        rejects("a diameter of 1e9 pt", 200, 1e9, 1e9, 1e9, fxpipe::Top, kTooLarge),
        rejects("a diameter of 1e12 pt", 200, 1e12, 1e12, 5e11, fxpipe::Top, kTooLarge),
        rejects("NaN top", 200, 50, kNaN, 80, fxpipe::Top, kNotFinite),
        rejects("NaN bottom", 200, 50, 120, kNaN, fxpipe::Middle, kNotFinite),
        rejects("infinite bottom", 200, 50, 120, kInf, fxpipe::Bottom, kNotFinite),
        rejects("both infinite", 200, 50, -kInf, kInf, fxpipe::Top, kNotFinite)),
    tessaly::test::caseName);

// Fitted at the middle, a cone of 120 over 80 and its mirror of 80 over 120 must give the same
// flags and circumference at widths under and over 100π.
TEST(CheckConeMirror, ConeWideningDownwardMatchesTheMirroredOneAtTheMiddle) {
    for (double W : {150.0, 200.0, 400.0}) {
        ConeCheck up, down;
        checkCone(W, 50, {120, 80, fxpipe::Middle}, up);
        checkCone(W, 50, {80, 120, fxpipe::Middle}, down);
        EXPECT_EQ(up.flat, down.flat) << "W " << W;
        EXPECT_EQ(up.overlaps, down.overlaps) << "W " << W;
        EXPECT_DOUBLE_EQ(up.circumference, down.circumference) << "W " << W;
    }
}

// A label's ends meet when its width is the fitted circumference; they overlap only past
// 0.001 mm. The plug-in's check and the figures Easel's print steps use must agree on it.
struct WrapCase {
    const char* name;
    double top, bottom;
    fxpipe::eAlignment alignment;
    double beyondMm;  // the label's width less the fitted circumference
    bool overlaps;
};

class WrapOverlap : public ::testing::TestWithParam<WrapCase> {};

// W is the fitted circumference plus beyondMm turned into points, so the excess is known. For
// example, a 100 cylinder with 0.0011 mm gives 100π + 0.0031 ≈ 314.1624. figures.overlap must
// equal that excess when the ends overlap, and 0 otherwise.
TEST_P(WrapOverlap, IsTheSameInTheCheckAndInTheFigures) {
    const WrapCase& c = GetParam();
    constexpr double kPointsPerMm = 72 / 25.4;
    // The fitted diameter for each alignment, with the middle taking the mean, as in the check
    // cases above.
    const double fitted = c.alignment == fxpipe::Top      ? c.top
                          : c.alignment == fxpipe::Bottom ? c.bottom
                                                          : (c.top + c.bottom) / 2;
    const double W = fitted * pi + c.beyondMm * kPointsPerMm;
    const ConeParams params{c.top, c.bottom, c.alignment};

    ConeCheck check;
    checkCone(W, 50, params, check);
    const SectorFigures figures = sectorFigures(W, 50, params);
    EXPECT_EQ(check.overlaps, c.overlaps);
    EXPECT_EQ(figures.overlaps, c.overlaps);
    EXPECT_EQ(wrapOverlaps(W, check.circumference), c.overlaps);
    EXPECT_NEAR(figures.overlap, c.overlaps ? c.beyondMm * kPointsPerMm : 0, 1e-9);
}

// The cases straddle the 0.001 mm tolerance at 0.0009 and 0.0011 mm for a cylinder and for a cone
// fitted at the top; an exact touch at 0 never overlaps.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapOverlap,
    ::testing::Values(WrapCase{"cylinder short", 100, 100, fxpipe::Top, -1, false},
                      WrapCase{"cylinder touching", 100, 100, fxpipe::Top, 0, false},
                      WrapCase{"cylinder within tolerance", 100, 100, fxpipe::Top, 0.0009, false},
                      WrapCase{"cylinder past tolerance", 100, 100, fxpipe::Top, 0.0011, true},
                      WrapCase{"cone top short", 120, 80, fxpipe::Top, -0.0011, false},
                      WrapCase{"cone top touching", 120, 80, fxpipe::Top, 0, false},
                      WrapCase{"cone top within tolerance", 120, 80, fxpipe::Top, 0.0009, false},
                      WrapCase{"cone top past tolerance", 120, 80, fxpipe::Top, 0.0011, true},
                      WrapCase{"cone middle touching", 120, 80, fxpipe::Middle, 0, false},
                      WrapCase{"cone middle overlapping", 120, 80, fxpipe::Middle, 2, true},
                      WrapCase{"cone bottom touching", 120, 80, fxpipe::Bottom, 0, false},
                      WrapCase{"cone bottom overlapping", 120, 80, fxpipe::Bottom, 2, true},
                      WrapCase{"widening downward touching", 80, 120, fxpipe::Middle, 0, false},
                      WrapCase{"widening downward overlapping", 80, 120, fxpipe::Top, 1, true}),
    tessaly::test::caseName);

}  // namespace
}  // namespace plugin
