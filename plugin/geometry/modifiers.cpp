#include "modifiers.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

namespace plugin {
namespace {

// Interpolations run in single precision and are widened afterwards: the layout is meant to
// match, vertex for vertex, what the host's own single-precision mesh code produces.
double lerpFloat(double span, double start, int32_t k, int32_t n) {
    return static_cast<double>(static_cast<float>(span) *
                                   (static_cast<float>(k) / static_cast<float>(n)) +
                               static_cast<float>(start));
}

bool finiteAsFloat(double v) {
    return std::isfinite(static_cast<float>(v));
}

void requireGrid(int32_t I, int32_t J) {
    if (I < 1 || J < 1) {
        throw std::invalid_argument("the mesh grid needs at least one patch in each direction");
    }
}

// Any non-finite value in a layout would be written into the document as a mesh point. The
// interpolations above stay between their two ends, so checking the ends (as floats, where
// the interpolation runs in floats) covers every vertex.
void requireLayout(std::initializer_list<double> doubles, std::initializer_list<double> floats) {
    const bool ok =
        std::all_of(doubles.begin(), doubles.end(), [](double v) { return std::isfinite(v); }) &&
        std::all_of(floats.begin(), floats.end(), finiteAsFloat);
    if (!ok) {
        throw Exception(PARM, "The label cannot be laid out on a cone with these values.");
    }
}

Point unit(double x, double y) {
    const double length = std::hypot(x, y);
    return {x / length, y / length};
}

}  // namespace

CurveModifier::CurveModifier(const ConeParams& params, int32_t I_, int32_t J_, const Rect& R_,
                             const Rect& B_)
    : I(I_), J(J_), R(R_), B(B_) {
    requireGrid(I, J);
    const double W = R.width();
    const double H = R.height();
    const double a = params.diameterTop * 0.5;
    const double b = params.diameterBottom * 0.5;

    flip = a - b < 0;
    const double s = std::clamp((a - b) / H, -1.0, 1.0);
    Rt = a / s;
    Rb = b / s;

    const double f = fittedRadius(params.alignment, Rt, Rb);
    theta = W / f;
    topArc = std::fabs(Rt) * W / f;
    bottomArc = std::fabs(Rb) * W / f;

    // The label's middle arc passes through the label's centre. The label's edges then lie on
    // the radii Rb and Rt themselves, whatever the frame's margins: those are added outside
    // the edges (row 0 mB0 below the bottom edge, row J mB1 above the top edge) instead of
    // moving the apex, which would slide the label off the container's edges.
    cx = R.x0 + (R.x1 - R.x0) * 0.5;
    const double cy = R.y0 + (R.y1 - R.y0) * 0.5;
    apexY = cy - (Rt + Rb) * 0.5;

    const double mB0 = R.y0 - B.y0;
    const double mB1 = B.y1 - R.y1;
    const double mL = R.x0 - B.x0;
    const double mR = B.x1 - R.x1;
    r0_ = Rb - mB0;
    rSpan_ = (Rt + mB1) - r0_;
    phi0_ = -theta / 2 - mL * theta / W;
    phiSpan_ = (mR * theta / W + theta / 2) - phi0_;

    const double rMax = std::max(std::fabs(r0_), std::fabs(r0_ + rSpan_));
    requireLayout(
        {theta, Rt, Rb, topArc, bottomArc, cx, apexY, std::fabs(cx) + std::fabs(apexY) + rMax},
        {r0_, rSpan_, r0_ + rSpan_, phi0_, phiSpan_, phi0_ + phiSpan_,
         static_cast<double>(static_cast<float>(rSpan_)) + static_cast<float>(r0_),
         static_cast<double>(static_cast<float>(phiSpan_)) + static_cast<float>(phi0_),
         topArc - bottomArc, topArc});
}

VertexFrame CurveModifier::vertex(int32_t i, int32_t j) const {
    const double r = lerpFloat(rSpan_, r0_, j, J);
    const double phi = lerpFloat(phiSpan_, phi0_, i, I);
    const double angle = flip ? phi : -phi;

    VertexFrame v;
    v.uDir = unit(std::cos(angle), std::sin(angle));
    v.vDir = unit(-std::sin(angle), std::cos(angle));
    v.position = {cx + r * v.vDir.x, apexY + r * v.vDir.y};
    return v;
}

double CurveModifier::rowLength(float t) const {
    return static_cast<double>(static_cast<float>(topArc - bottomArc) * t +
                               static_cast<float>(bottomArc));
}

FlatModifier::FlatModifier(int32_t I_, int32_t J_, const Rect& R_, const Rect& B_)
    : I(I_), J(J_), R(R_), B(B_) {
    requireGrid(I, J);
    requireLayout({R.width()}, {B.x0, B.y0, B.width(), B.height(), B.x1, B.y1});
}

VertexFrame FlatModifier::vertex(int32_t i, int32_t j) const {
    VertexFrame v;
    v.uDir = {1, 0};
    v.vDir = {0, 1};
    v.position = {lerpFloat(B.width(), B.x0, i, I), lerpFloat(B.height(), B.y0, j, J)};
    return v;
}

double FlatModifier::rowLength(float) const {
    return R.x1 - R.x0;
}

}  // namespace plugin
