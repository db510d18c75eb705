// libFuzzer target: the seam's lengths as a user types them (--overlap, --glue-flap) in a
// document of any ruler unit, and, when they are taken, the outlines made from them for a
// cup's sector, a bowl's and a cylinder's label. Whatever is taken is within the limits, and
// every outline point is a finite number.
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "seam.h"
#include "seam_options.h"

namespace {

void checkOutline(const plugin::Outline& outline) {
    for (const plugin::Point& p : outline.points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    // The first byte picks the document's unit, the rest is "OVERLAP\nFLAP".
    static const int16_t kUnits[] = {
        plugin::host::RulerUnit::Points, plugin::host::RulerUnit::Millimeters,
        plugin::host::RulerUnit::Inches, plugin::host::RulerUnit::Pixels,
        plugin::host::RulerUnit::Centimeters};
    const int16_t units = kUnits[data[0] % (sizeof kUnits / sizeof kUnits[0])];
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    const int split = text.indexOf('\n');
    easel::SeamOptions options;
    QString error;
    if (!easel::parseSeamOption("--overlap", split < 0 ? text : text.left(split), &options, &error))
        return 0;
    if (split >= 0 && !easel::parseSeamOption("--glue-flap", text.mid(split + 1), &options, &error))
        return 0;
    const std::optional<easel::print::Seam> seam = easel::checkSeamLengths(options, units, &error);
    if (!seam)
        return 0;
    if (!(seam->overlap > 0) || seam->overlap > easel::print::kMaxSeamLength + 1e-6 ||
        seam->flap < 0 || seam->flap > easel::print::kMaxSeamLength + 1e-6)
        std::abort();
    const double mm = 72 / 25.4;
    const plugin::Rect label{0, 0, 125 * mm, 50 * mm};
    for (const plugin::ConeParams& cone : {plugin::ConeParams{40 * mm, 30 * mm, fxpipe::Top},
                                           plugin::ConeParams{30 * mm, 45 * mm, fxpipe::Bottom},
                                           plugin::ConeParams{40 * mm, 40 * mm, fxpipe::Top}}) {
        if (!easel::print::checkSeamFits(*seam, label.width(), units, &error))
            continue;
        const plugin::SectorPlace place =
            plugin::placeSector(cone, {label.x0, label.y0, label.x1 + seam->overlap, label.y1});
        checkOutline(easel::print::outlineWithFlap(place, seam->flap));
        checkOutline(easel::print::flapOutline(place, seam->flap));
        checkOutline(easel::print::bleedBesideFlap(place, seam->flap));
    }
    return 0;
}
