/*
 * Maps a recorded cone job to its container and maps points on it back to the flat label.
 * fromRecord checks the record and derives the radii, the vertical height and, for a cone, the
 * sector's apex, angle and half-angle sine. wrapAngle and flatPoint read only those fields and
 * pick the cylinder or the sector formula by cylinder_.
 */
#include "cup.h"

#include <cmath>

#include "sector.h"

namespace easel {

std::optional<Cup> Cup::fromRecord(const plugin::ConeRecord& record) {
    Cup cup;
    cup.record_ = record;
    const plugin::ConeParams& p = record.params;
    const plugin::Rect& R = record.label;
    const double H = R.height();
    cup.a_ = p.diameterTop * 0.5;
    cup.b_ = p.diameterBottom * 0.5;
    if (!(R.width() > 0) || !(H > 0) || !(cup.a_ >= 0) || !(cup.b_ >= 0) || cup.a_ + cup.b_ <= 0)
        return std::nullopt;
    // The label's height is taken as the slant length. With a=40, b=30 and H=50, c=10 and
    // h=sqrt(2500-100)≈48.99. When c exceeds H there is no real height.
    const double c = std::fabs(cup.a_ - cup.b_);
    if (c > H)
        return std::nullopt;
    cup.h_ = std::sqrt(H * H - c * c);
    if (!(cup.h_ > 0))
        return std::nullopt;
    // The same choice of layout as the envelope's mesh.
    cup.cylinder_ = plugin::laidOutFlat(p);
    if (cup.cylinder_)
        return cup;
    try {
        // The sector's apex and angle follow from the label alone, whatever frame the mesh had.
        const plugin::SectorPlace place = plugin::placeSector(p, R);
        cup.cx_ = place.apex.x;
        cup.apexY_ = place.apex.y;
        cup.theta_ = place.angle;
        cup.flip_ = place.downward;
        cup.sine_ = c / H;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!std::isfinite(cup.theta_) || cup.theta_ <= 0 || cup.theta_ > plugin::kTwoPi)
        return std::nullopt;
    return cup;
}

double Cup::wrapAngle(double z) const {
    if (cylinder_)
        return record_.label.width() / radiusAt(z);
    // The sector's opening angle, spread round the axis: each radian of sector covers 1/sine_
    // radians of azimuth.
    return theta_ / sine_;
}

QPointF Cup::flatPoint(double u, double z) const {
    const plugin::Rect& R = record_.label;
    if (cylinder_)
        return {R.x0 + u * radiusAt(z), R.y0 + z * R.height() / h_};
    // phi is the sector angle measured from its centre line, and r is the slant distance from the
    // apex to the rim at height z.
    const double phi = (u - wrapAngle(z) * 0.5) * sine_;
    const double r = radiusAt(z) / sine_;
    const double y = r * std::cos(phi);
    return {cx_ + r * std::sin(phi), flip_ ? apexY_ - y : apexY_ + y};
}

}  // namespace easel
