#pragma once

// Lengths as a user types them for print production: "3mm", "0.125in", "9" (in the document's
// unit).

#include <QString>

#include <cstdint>
#include <optional>

namespace easel::print {

struct Length {
    double value = 0;
    QString unit;  // mm, cm, in, pt, pc or px; empty for the document's unit

    // In points, with a unit-less value taken in `rulerUnits` (a host ruler-unit code).
    double points(int16_t rulerUnits) const;
};

// A decimal number (a sign allowed, so that a negative value can be refused by name rather
// than as gibberish) and an optional unit. Nothing for anything else.
std::optional<Length> parseLength(const QString& text);

// Points per unit of an Easel document in the ruler unit `rulerUnits` (its pixel is the CSS
// pixel, see svg::documentPointsPerUnit), and the unit's short name.
double pointsPerRulerUnit(int16_t rulerUnits);
QString rulerUnitShortName(int16_t rulerUnits);

}  // namespace easel::print
