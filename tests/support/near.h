/*
 * Checks that two points lie within a tolerance by straight-line distance, for GoogleTest. The xOf
 * and yOf overloads read a coordinate as a field or an accessor, describe prints a point through
 * them, and pointsNear is the predicate-format function that EXPECT_POINT_NEAR hands to
 * EXPECT_PRED_FORMAT3.
 */
#pragma once

// Tolerance-aware assertions for points: on failure they print both sides and
// the distance between them.
//
//   EXPECT_PRED_FORMAT3(tessaly::test::pointsNear, actual, expected, 1e-3);

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>

namespace tessaly::test {

// Points with x and y members (plugin::Point) or accessors (QPointF).
template <typename P>
auto xOf(const P& p) -> decltype(p.x + 0.0) {
    return p.x;
}
// Each pair's overloads drop out by substitution failure: p.x + 0.0 is ill-formed when x is a
// member function, so each type matches just one.
template <typename P>
auto xOf(const P& p) -> decltype(p.x() + 0.0) {
    return p.x();
}
template <typename P>
auto yOf(const P& p) -> decltype(p.y + 0.0) {
    return p.y;
}
template <typename P>
auto yOf(const P& p) -> decltype(p.y() + 0.0) {
    return p.y();
}

template <typename P>
std::string describe(const P& p) {
    std::ostringstream out;
    // Ten significant digits, so points differing beyond the default six still print apart.
    out << std::setprecision(10) << "(" << xOf(p) << ", " << yOf(p) << ")";
    return out.str();
}

template <typename A, typename B>
::testing::AssertionResult pointsNear(const char* actualExpr, const char* expectedExpr,
                                      const char* /*toleranceExpr*/, const A& actual,
                                      const B& expected, double tolerance) {
    // Actual (3, 4) against expected (0, 0) gives 5, which fails a tolerance of 1e-3.
    const double distance = std::hypot(xOf(actual) - xOf(expected), yOf(actual) - yOf(expected));
    // Inclusive: a distance equal to the tolerance passes, while a NaN coordinate makes the
    // comparison false and fails.
    if (distance <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actualExpr << " = " << describe(actual) << "\n"
                                         << expectedExpr << " = " << describe(expected) << "\n"
                                         << "distance " << distance << " > tolerance " << tolerance;
}

}  // namespace tessaly::test

#define EXPECT_POINT_NEAR(actual, expected, tolerance) \
    EXPECT_PRED_FORMAT3(::tessaly::test::pointsNear, actual, expected, tolerance)
