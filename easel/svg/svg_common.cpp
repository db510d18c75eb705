#include "svg_common.h"

#include "host.h"

namespace easel::svg {

using plugin::host::RulerUnit;

double pointsPerUnit(const QString& unit) {
    if (unit.isEmpty() || unit == "px")
        return 0.75;  // CSS: 96 px to the inch
    if (unit == "pt")
        return 1;
    if (unit == "pc")
        return 12;
    if (unit == "in")
        return 72;
    if (unit == "mm")
        return 72 / 25.4;
    if (unit == "cm")
        return 72 / 2.54;
    if (unit == "Q" || unit == "q")
        return 72 / 101.6;
    return 0;
}

int16_t rulerUnitFromName(const QString& unit) {
    const QString u = unit.trimmed().toLower();
    if (u == "in")
        return RulerUnit::Inches;
    if (u == "cm")
        return RulerUnit::Centimeters;
    if (u == "pt")
        return RulerUnit::Points;
    if (u == "pc")
        return RulerUnit::Picas;
    if (u == "mm")
        return RulerUnit::Millimeters;
    if (u == "px")
        return RulerUnit::Pixels;
    if (u == "q")
        return RulerUnit::Q;
    if (u == "ft")
        return RulerUnit::Feet;
    return -1;
}

QString rulerUnitName(int16_t code, bool cssOnly) {
    switch (code) {
        case RulerUnit::Inches:
            return "in";
        case RulerUnit::Centimeters:
            return "cm";
        case RulerUnit::Picas:
            return "pc";
        case RulerUnit::Millimeters:
            return "mm";
        case RulerUnit::Pixels:
            return "px";
        case RulerUnit::Q:
            return "Q";
        case RulerUnit::Feet:
            return cssOnly ? "pt" : "ft";
        default:
            return "pt";
    }
}

}  // namespace easel::svg
