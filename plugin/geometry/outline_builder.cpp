/*
 * Turns points of a sector's local frame into a page outline of cubic Beziers: moveTo starts it,
 * lineTo and arcTo each append cubics as two controls and an end, and page maps every point onto
 * the page. last_ holds the current local point that lineTo starts from, so a builder begins with
 * moveTo.
 */
#include "outline_builder.h"

#include <algorithm>
#include <cmath>

namespace plugin {

namespace {

constexpr double kArcPiece = kPi / 16;

}  // namespace

Point OutlineBuilder::polar(double radius, double angle) {
    return {radius * std::sin(angle), radius * std::cos(angle)};
}

void OutlineBuilder::moveTo(const Point& local) {
    last_ = local;
    outline_.points.push_back(page(local));
}

void OutlineBuilder::lineTo(const Point& local) {
    const Point a = last_;
    last_ = local;
    // Controls at a third and two thirds of the way keep the straight side an exact line.
    add({a.x + (local.x - a.x) / 3, a.y + (local.y - a.y) / 3},
        {a.x + (local.x - a.x) * 2 / 3, a.y + (local.y - a.y) * 2 / 3}, local);
}

void OutlineBuilder::arcTo(double radius, double from, double to) {
    // For example, a quarter turn (kPi / 2) becomes 8 pieces; a zero span still makes one.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(to - from) / kArcPiece)));
    const double step = (to - from) / pieces;
    // Handle length of the usual cubic arc: 4/3 tan(step / 4) times the radius.
    const double k = 4.0 / 3.0 * std::tan(step / 4) * radius;
    for (int n = 0; n < pieces; ++n) {
        const double a0 = from + step * n;
        // The last piece ends at `to` itself, so that rounding in step * n leaves no gap.
        const double a1 = n + 1 == pieces ? to : from + step * (n + 1);
        const Point p0 = polar(radius, a0), p1 = polar(radius, a1);
        last_ = p1;
        // polar's derivative is radius times (cos a, -sin a), so the controls lie k along the
        // tangent at each end.
        add({p0.x + k * std::cos(a0), p0.y - k * std::sin(a0)},
            {p1.x - k * std::cos(a1), p1.y + k * std::sin(a1)}, p1);
    }
}

Point OutlineBuilder::page(const Point& local) const {
    // A downward sector mirrors y, so the local frame's up becomes down on the page.
    return {place_.apex.x + local.x, place_.apex.y + (place_.downward ? -local.y : local.y)};
}

void OutlineBuilder::add(const Point& c1, const Point& c2, const Point& p) {
    outline_.points.push_back(page(c1));
    outline_.points.push_back(page(c2));
    outline_.points.push_back(page(p));
}

}  // namespace plugin
