#include "cone.h"

#include <algorithm>
#include <cmath>

#include "diameter_limits.h"

namespace plugin {

void checkCone(double W, double H, const ConeParams& params, ConeCheck& result) {
    // A NaN passes every comparison below and an infinite diameter makes an infinite apex
    // distance; either would end up as mesh points the document cannot hold.
    if (!std::isfinite(params.diameterTop) || !std::isfinite(params.diameterBottom)) {
        throw Exception(PARM, "The cone diameters must be finite numbers.");
    }
    if (!(params.diameterTop > 0) || !(params.diameterBottom > 0)) {
        throw Exception(PARM, "The cone diameters must be greater than 0.");
    }
    if (!fxpipe::isUsableDiameter(params.diameterTop) ||
        !fxpipe::isUsableDiameter(params.diameterBottom)) {
        throw Exception(PARM, "The cone diameters must not be larger than 100 m.");
    }

    const double a = params.diameterTop * 0.5;
    const double b = params.diameterBottom * 0.5;
    const double c = std::fabs(a - b);

    if (c < kFlatTolerance) {
        result.flat = true;
        result.circumference = params.diameterTop * kPi;
        result.overlaps = wrapOverlaps(W, result.circumference);
        return;
    }

    result.flat = false;
    if (c > H) {
        throw Exception(PARM,
                        "The difference between two cone radiuses is bigger than the label height. "
                        "You can't make such label.");
    }

    const double s = std::clamp(c / H, -1.0, 1.0);
    const double Rt = a / s;
    const double Rb = b / s;

    switch (params.alignment) {
        case fxpipe::Top:
            result.circumference = params.diameterTop * kPi;
            break;
        case fxpipe::Middle:
            result.circumference = (params.diameterBottom + params.diameterTop) * kPi * 0.5;
            break;
        case fxpipe::Bottom:
            result.circumference = params.diameterBottom * kPi;
            break;
    }

    const double theta = W / fittedRadius(params.alignment, Rt, Rb);
    // Written so that a NaN angle (a zero-width label on a zero fitted radius) fails as well.
    if (!(theta <= kTwoPi)) {
        throw Exception(PARM, "The resulting label intersects itself, it cannot be printed.");
    }

    // Rt * theta against the top circle and Rb * theta against the bottom one both come down
    // to theta > 2 pi s, which is the label's width against the fitted circumference.
    result.overlaps = wrapOverlaps(W, result.circumference);
}

bool wrapOverlaps(double W, double circumference) {
    return W - circumference > kOverlapTolerance;
}

double fittedRadius(fxpipe::eAlignment alignment, double Rt, double Rb) {
    switch (alignment) {
        case fxpipe::Top:
            return std::fabs(Rt);
        case fxpipe::Middle:
            return std::fabs(Rt + Rb) * 0.5;
        case fxpipe::Bottom:
            return std::fabs(Rb);
    }
    return 0;
}

}  // namespace plugin
