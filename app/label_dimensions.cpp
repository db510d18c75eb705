/*
 * Works out the label's sector with plugin::sectorFigures from the size, diameters and alignment
 * and hands it to QML as a map, the angle turned from radians to degrees; bad input or a cone the
 * geometry rejects gives an empty map.
 */
#include "label_dimensions.h"

#include <exception>

#include "sector.h"

QVariantMap labelDimensions(double width, double height, double diameterTop, double diameterBottom,
                            int alignment) {
    // Written as !(x > 0) so NaN sizes fail as well.
    if (!(width > 0) || !(height > 0) || alignment < fxpipe::Top || alignment > fxpipe::Bottom)
        return {};
    plugin::SectorFigures f;
    try {
        f = plugin::sectorFigures(
            width, height,
            {diameterTop, diameterBottom, static_cast<fxpipe::eAlignment>(alignment)});
    } catch (const std::exception&) {
        return {};
    }
    return {
        {"flat", f.flat},
        {"outerRadius", f.outerRadius},
        {"innerRadius", f.innerRadius},
        {"angle", f.angle * 180 / plugin::kPi},
        {"chord", f.chord},
        {"boxWidth", f.boxWidth},
        {"boxHeight", f.boxHeight},
        {"slantHeight", f.slantHeight},
        {"verticalHeight", f.verticalHeight},
        {"overlap", f.overlap},
    };
}
