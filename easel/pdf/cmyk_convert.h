#pragma once

// Turns a PDF that Qt's engine drew in DeviceRGB into one in DeviceCMYK, after the drawing is
// done: Qt's engine knows only RGB, so the conversion is made on its objects.
//
// What changes: the colour operators of every content stream (pages, forms, tiling patterns),
// every colour space in resources, images, shadings and transparency groups, the pixels of
// every picture (its soft mask kept as it is), and the colour functions of shadings, which are
// sampled anew through the profile so that a gradient's every step is converted, not only its
// ends. Soft masks stay grey: their content is brightness, not ink, so a mask's RGB colours
// become their luminosity in DeviceGray. DeviceGray elsewhere stays too, as black ink.
//
// Anything in the file this cannot convert (an inline image, a colour space it does not know
// with an RGB alternate) throws std::runtime_error naming it, so that no RGB is ever left
// behind silently.

#include <qpdf/QPDF.hh>

#include "cmyk_profile.h"

namespace easel {

void convertToCmyk(QPDF& pdf, const CmykProfile& profile);

}  // namespace easel
