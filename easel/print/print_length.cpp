/*
 * Turns lengths typed for print production into points: a unit-less value is taken in the
 * document's ruler unit and any other in its own unit. parseLength leans on the plugin's units
 * parser but accepts only the units listed here.
 */
#include "print_length.h"

#include <QStringList>

#include "svg_common.h"
#include "units.h"

namespace easel::print {

double pointsPerRulerUnit(int16_t rulerUnits) {
    return svg::documentPointsPerUnit(rulerUnits);
}

QString rulerUnitShortName(int16_t rulerUnits) {
    return svg::rulerUnitName(rulerUnits, false);
}

double Length::points(int16_t rulerUnits) const {
    // An empty unit means the document's unit, so "9" takes its scale from `rulerUnits` while
    // "3mm" ignores it.
    return value * (unit.isEmpty() ? pointsPerRulerUnit(rulerUnits) : svg::pointsPerUnit(unit));
}

std::optional<Length> parseLength(const QString& text) {
    const std::optional<plugin::units::Length> typed =
        plugin::units::parseLength(text.toStdString());
    static const QStringList kUnits = {"", "mm", "cm", "in", "pt", "pc", "px"};
    // A unit the shared parser reads but print production does not list, such as an em, gives
    // nothing rather than a length.
    if (!typed || !kUnits.contains(QString::fromStdString(typed->unit)))
        return std::nullopt;
    return Length{typed->value, QString::fromStdString(typed->unit)};
}

}  // namespace easel::print
