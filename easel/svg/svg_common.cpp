/*
 * Maps between SVG unit names, the host's ruler-unit codes and points per unit, by looking codes
 * and names up in the plugin's units table.
 */
#include "svg_common.h"

#include <optional>

#include "host.h"
#include "units.h"

namespace easel::svg {

using plugin::host::RulerUnit;
namespace units = plugin::units;

double pointsPerUnit(const QString& unit) {
    // A length with no unit is in user units, read here as CSS pixels.
    return units::cssPointsPerUnit(unit.isEmpty() ? "px" : unit.toStdString());
}

int16_t rulerUnitFromName(const QString& unit) {
    const QString u = unit.trimmed().toLower();
    for (int16_t code = RulerUnit::Inches; code <= RulerUnit::Feet; ++code) {
        const units::RulerUnit known = *units::rulerUnit(code);
        // Matching is by trimmed lowercase name or CSS name; an empty name matches nothing and
        // falls through to -1.
        if (!u.isEmpty() && (u == known.name || u == QString(known.cssName).toLower()))
            return code;
    }
    return -1;
}

QString rulerUnitName(int16_t code, bool cssOnly) {
    const std::optional<units::RulerUnit> known = units::rulerUnit(code);
    if (!known || code == RulerUnit::None)
        return "pt";
    // A document's pixel is the CSS pixel (see documentPointsPerUnit).
    if (code == RulerUnit::Pixels)
        return "px";
    // Q always takes its CSS name; a unit whose CSS name is empty falls back to pt.
    if (cssOnly || code == RulerUnit::Q)
        return *known->cssName ? known->cssName : "pt";
    return known->name;
}

double documentPointsPerUnit(int16_t code) {
    if (code == RulerUnit::Pixels)
        return units::kPointsPerCssPixel;
    const std::optional<units::RulerUnit> known = units::rulerUnit(code);
    return known && code != RulerUnit::None ? known->pointsPerUnit : 1;
}

}  // namespace easel::svg
