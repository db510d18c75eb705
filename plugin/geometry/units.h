#pragma once

// Lengths and their units, for every part that turns a typed or stored length into points: the
// plug-in (the ruler unit it tells the companion), Easel (SVG lengths, its print steps and batch
// mode) and Tessaly (the label script). Plain C++, no host calls, no Qt.
//
// Two kinds of pixel exist and are never mixed: the host's ruler pixel, one point (the unit of
// RulerUnit::Pixels in the host interface), and the CSS pixel of SVG files, 1/96 inch.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plugin::units {

// The definitions every figure below is made of.
inline constexpr double kPointsPerInch = 72;
inline constexpr double kMillimetresPerInch = 25.4;
inline constexpr double kCssPixelsPerInch = 96;

inline constexpr double kPointsPerMillimetre = kPointsPerInch / kMillimetresPerInch;
inline constexpr double kPointsPerCssPixel = kPointsPerInch / kCssPixelsPerInch;

// Ruler-unit codes, numbered as the host interface numbers them (plugin::host::RulerUnit,
// which host.cpp holds to these).
enum RulerCode : int16_t {
    kNone = 0,
    kInches = 1,
    kCentimeters = 2,
    kPoints = 3,
    kPicas = 4,
    kMillimeters = 5,
    kPixels = 6,  // the host's ruler pixel: one point
    kQ = 7,       // quarter millimetres
    kFeet = 8,
};

struct RulerUnit {
    int16_t code = kPoints;
    const char* name = "pt";     // the short name the label window shows ("qs" for Q)
    const char* cssName = "pt";  // the same length's unit in CSS, "" when CSS has none
    double pointsPerUnit = 1;
};

// The ruler unit of a host code from kNone to kFeet; std::nullopt for any other code.
std::optional<RulerUnit> rulerUnit(int16_t code);

// Points in one unit of a CSS length unit: px (1/96 in), pt, pc, in, mm, cm, Q or q. Case
// matters only for Q; 0 for a name CSS does not have (and for "").
double cssPointsPerUnit(std::string_view name);

// A number and the unit typed after it ("80mm", " 3.5 in", "120").
struct Length {
    double value = 0;
    std::string unit;  // lower case as typed ("q" for Q), "" for none
};

// Reads a plain decimal number (a sign and a fraction allowed, no exponent) with an optional
// unit name of letters after it, spaces allowed around both. Which units a caller takes is its
// own choice; nothing here checks the name. std::nullopt for anything else.
std::optional<Length> parseLength(std::string_view text);

}  // namespace plugin::units
