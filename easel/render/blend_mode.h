#pragma once

// CSS blend modes (mix-blend-mode) as QPainter draws them. Qt's composition modes of the same
// names follow the same formulas, alpha included, for the separable modes; the four modes
// that mix hue, saturation and luminosity across channels have no Qt counterpart.

#include <QPainter>
#include <QString>

#include <optional>

namespace easel {

// The composition mode that draws the blend mode `name` ("multiply", "screen", ... and
// "normal"); none for a name Qt cannot draw or that is no blend mode.
std::optional<QPainter::CompositionMode> compositionMode(const QString& name);

// Whether `name` is one of CSS's blend modes, drawn or not.
bool isBlendMode(const QString& name);

}  // namespace easel
