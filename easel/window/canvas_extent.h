#pragma once

// Where the canvas's art lies, without bending anything: what the view fits, the selection
// frames and clicks go by.

#include <QRectF>

#include "document.h"

namespace easel {

QRectF toQRect(const Rect& r);

// Where an envelope can paint: the hull of its mesh's points and handles, which holds the
// bent patches closely enough for a view and a frame.
bool meshHull(const Document& document, const Art& envelope, Rect* hull);

// What art paints, in document points; envelopes by their mesh, so that nothing is bent for it.
bool extentOf(const Document& document, ArtId id, Rect* extent);

// Steps of the wheel and of View > Zoom In and Zoom Out.
constexpr double kZoomStep = 1.25;

}  // namespace easel
