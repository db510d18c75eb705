/*
 * Maps the host's ruler-unit codes and CSS unit names to points, and parses typed lengths into a
 * number and a unit name. kRulerUnits is indexed directly by code, so rulerUnit needs no search;
 * cssPointsPerUnit searches it by CSS name after special-casing px and Q. parseLength reads the
 * number through from_chars and leaves judging the unit to its caller.
 */
#include "units.h"

#include <cctype>
#include <charconv>
#include <iterator>

namespace plugin::units {
namespace {

// Each entry sits at the index equal to its code, which rulerUnit relies on.
constexpr RulerUnit kRulerUnits[] = {
    {kNone, "??", "pt", 1},
    {kInches, "in", "in", kPointsPerInch},
    {kCentimeters, "cm", "cm", kPointsPerMillimetre * 10},
    {kPoints, "pt", "pt", 1},
    {kPicas, "pc", "pc", 12},
    {kMillimeters, "mm", "mm", kPointsPerMillimetre},
    {kPixels, "px", "", 1},
    {kQ, "qs", "Q", kPointsPerMillimetre / 4},
    {kFeet, "ft", "", kPointsPerInch * 12},
};

}  // namespace

std::optional<RulerUnit> rulerUnit(int16_t code) {
    if (code < 0 || code >= static_cast<int>(std::size(kRulerUnits)))
        return std::nullopt;
    return kRulerUnits[code];
}

double cssPointsPerUnit(std::string_view name) {
    // Checked before the table, whose px entry is the one-point ruler pixel, not the CSS one.
    if (name == "px")
        return kPointsPerCssPixel;
    if (name == "q" || name == "Q")
        return kPointsPerMillimetre / 4;
    for (const RulerUnit& unit : kRulerUnits) {
        // Skipping kNone keeps "pt" from matching it; the empty check keeps "" from matching units
        // with no CSS name.
        if (unit.code != kNone && unit.cssName == name && !name.empty())
            return unit.pointsPerUnit;
    }
    return 0;
}

std::optional<Length> parseLength(std::string_view text) {
    auto space = [&] {
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
            text.remove_prefix(1);
    };
    space();
    std::string number;
    // A '+' is dropped because from_chars does not accept a leading plus.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        if (text.front() == '-')
            number += '-';
        text.remove_prefix(1);
    }
    std::size_t digits = 0, point = 0;
    // Only the first '.' is taken; a second one stays in the text and fails the final check.
    while (!text.empty() && (std::isdigit(static_cast<unsigned char>(text.front())) ||
                             (text.front() == '.' && point == 0))) {
        (text.front() == '.' ? point : digits) += 1;
        number += text.front();
        text.remove_prefix(1);
    }
    // Rejects input such as "." or "-" that has no digit.
    if (digits == 0)
        return std::nullopt;
    Length length;
    // from_chars reads the C locale's decimal point whatever the process's locale says.
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), length.value);
    if (error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    space();
    // The unit is lower-cased as read: " 3.5 IN" gives 3.5 and "in".
    while (!text.empty() && std::isalpha(static_cast<unsigned char>(text.front()))) {
        length.unit += static_cast<char>(std::tolower(static_cast<unsigned char>(text.front())));
        text.remove_prefix(1);
    }
    space();
    // Anything left after the unit, as in "80mm2", rejects the whole text.
    if (!text.empty())
        return std::nullopt;
    return length;
}

}  // namespace plugin::units
