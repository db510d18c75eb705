#pragma once

// The cone diameters a label job accepts, the same at every entry (the label window, scripted
// jobs, Easel's options and the plug-in's parameters handler), in points: a cone must have
// some width, and nothing a label is printed for is wider than 100 m. Beyond that the mesh's
// coordinates lose their precision and the label comes out distorted or as a line.

namespace fxpipe {

inline constexpr double kMaxDiameter = 100000.0 / 25.4 * 72.0;  // 100 m

// Written so that a NaN is never usable.
inline constexpr bool isUsableDiameter(double points) {
    return points > 0 && points <= kMaxDiameter;
}

}  // namespace fxpipe
