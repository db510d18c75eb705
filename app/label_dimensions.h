#pragma once

// The label's sector as the label page shows it under Status, worked out here from the
// figures the job already has (label size, diameters, alignment) with the plug-in's own
// geometry, so that nothing more crosses the pipe.

#include <QVariantMap>

// Lengths in points, the angle in degrees. Keys: "flat" (bool), "outerRadius", "innerRadius",
// "angle" (all 0 when flat), "chord", "boxWidth", "boxHeight", "slantHeight",
// "verticalHeight", "overlap" (0 without overlap). Empty before the label has a size, and for
// a cone the geometry refuses (the page shows the plug-in's error then).
QVariantMap labelDimensions(double width, double height, double diameterTop, double diameterBottom,
                            int alignment);
