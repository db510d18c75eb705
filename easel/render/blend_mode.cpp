/*
 * Maps CSS blend-mode names to QPainter composition modes through a static table. isBlendMode also
 * accepts four names that have no mode in that table, so a name can be a valid blend mode and
 * still have nothing to draw it with.
 */
#include "blend_mode.h"

#include <QSet>

#include <map>

namespace easel {

std::optional<QPainter::CompositionMode> compositionMode(const QString& name) {
    static const std::map<QString, QPainter::CompositionMode> kModes = {
        {"normal", QPainter::CompositionMode_SourceOver},
        {"multiply", QPainter::CompositionMode_Multiply},
        {"screen", QPainter::CompositionMode_Screen},
        {"overlay", QPainter::CompositionMode_Overlay},
        {"darken", QPainter::CompositionMode_Darken},
        {"lighten", QPainter::CompositionMode_Lighten},
        {"color-dodge", QPainter::CompositionMode_ColorDodge},
        {"color-burn", QPainter::CompositionMode_ColorBurn},
        {"hard-light", QPainter::CompositionMode_HardLight},
        {"soft-light", QPainter::CompositionMode_SoftLight},
        {"difference", QPainter::CompositionMode_Difference},
        {"exclusion", QPainter::CompositionMode_Exclusion},
    };
    // An exact, case-sensitive match; any other name gives no mode.
    const auto it = kModes.find(name);
    if (it == kModes.end())
        return std::nullopt;
    return it->second;
}

bool isBlendMode(const QString& name) {
    // These four are blend modes that compositionMode never returns a mode for.
    static const QSet<QString> kMixing = {"hue", "saturation", "color", "luminosity"};
    return compositionMode(name) || kMixing.contains(name);
}

}  // namespace easel
