#pragma once

// An empty artboard made from a cup's measurements: drawn on and then bent by a label job on
// the same cup, it wraps the cup exactly.

#include <QString>

#include <optional>

#include "document.h"
#include "sector.h"

namespace easel::print {

struct CupMeasurements {
    double top = 0;  // diameters, points
    double bottom = 0;
    double height = 0;  // vertical height, as measured standing beside the cup
    fxpipe::eAlignment alignment = fxpipe::Top;
    double gap = 0;    // left bare at the seam, along the fitted circle
    double bleed = 0;  // 0 for no bleed guides
    int16_t rulerUnits = plugin::host::RulerUnit::Points;
};

// The artboard's size: width = the fitted circumference less the gap, height = the slant
// height. On bad measurements returns nothing with a message for the user in `error`.
std::optional<Rect> templateArtboard(const CupMeasurements& cup, QString* error);

// A document with that one artboard at the origin, an empty layer "Artwork" to draw on and,
// with bleed, a locked, non-printing layer "Bleed Guides" holding the artboard's outline
// ("Trim") and that outline grown by the bleed ("Bleed"), which no job gathers and no picture
// shows.
Document cupTemplate(const CupMeasurements& cup, const Rect& artboard);

}  // namespace easel::print
