#include "print_length.h"

#include <QRegularExpression>

#include "host.h"
#include "svg_common.h"

namespace easel::print {

double pointsPerRulerUnit(int16_t rulerUnits) {
    if (rulerUnits == plugin::host::RulerUnit::Feet)
        return 864;
    return svg::pointsPerUnit(svg::rulerUnitName(rulerUnits, true));
}

QString rulerUnitShortName(int16_t rulerUnits) {
    return svg::rulerUnitName(rulerUnits, false);
}

double Length::points(int16_t rulerUnits) const {
    return value * (unit.isEmpty() ? pointsPerRulerUnit(rulerUnits) : svg::pointsPerUnit(unit));
}

std::optional<Length> parseLength(const QString& text) {
    static const QRegularExpression length(
        R"(^\s*([-+]?(?:\d+(?:\.\d*)?|\.\d+))\s*(mm|cm|in|pt|pc|px)?\s*$)",
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = length.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    Length l;
    l.value = m.captured(1).toDouble();
    l.unit = m.captured(2).toLower();
    return l;
}

}  // namespace easel::print
