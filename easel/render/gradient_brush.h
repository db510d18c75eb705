#pragma once

// The brush a gradient paint fills or strokes with.

#include <QBrush>

#include "document.h"

namespace easel {

// A brush of the gradient `g`, in document points, its stops faded by `opacity`; a plain
// colour when it has a single stop.
QBrush gradientBrush(const Gradient& g, double opacity);

}  // namespace easel
