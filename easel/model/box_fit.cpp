/*
 * Reads a preserveAspectRatio value into a BoxFit and picks the single scale it implies.
 */
#include "box_fit.h"

#include <QStringList>

#include <algorithm>

namespace easel {

// Meet takes the smaller axis scale so the box fits inside; slice takes the larger so it covers.
// With sx 2 and sy 3, meet gives 2 and slice gives 3.
double BoxFit::scale(double sx, double sy) const {
    return slice ? std::max(sx, sy) : std::min(sx, sy);
}

BoxFit parseBoxFit(const QString& text) {
    BoxFit out;
    QStringList words = text.simplified().split(' ', Qt::SkipEmptyParts);
    if (!words.isEmpty() && words.front() == QLatin1String("defer"))
        words.removeFirst();
    const QString align = words.isEmpty() ? QStringLiteral("xMidYMid") : words.front();
    out.none = align == QLatin1String("none");
    // Alignment is matched by substring, so "xMaxYMin" gives x 1 and y 0, while "none" or an
    // unknown word gives 0.5 on both axes.
    out.x = align.contains(QLatin1String("xMin"))   ? 0
            : align.contains(QLatin1String("xMax")) ? 1
                                                    : 0.5;
    out.y = align.contains(QLatin1String("YMin"))   ? 0
            : align.contains(QLatin1String("YMax")) ? 1
                                                    : 0.5;
    out.slice = words.size() > 1 && words[1] == QLatin1String("slice");
    return out;
}

}  // namespace easel
