#pragma once

// The modifiers place each vertex of the envelope's (I+1) x (J+1) grid on the unrolled cone.
// Column i runs from the frame's left edge (0) to its right edge (I), row j from the frame's
// bottom edge (0) to its top edge (J). All work is done by the constructor; the operations are
// pure and may be called from any thread.
//
// A constructed modifier only ever returns finite numbers: the constructors throw
// Exception(PARM, ...) for inputs that would lay out a non-finite mesh, so nothing non-finite
// can reach the host.

#include <cstdint>

#include "cone.h"
#include "geometry_types.h"

namespace plugin {

struct VertexFrame {
    Point position;
    Point uDir;  // unit vector along the row, towards higher i
    Point vDir;  // unit vector along the column, towards higher j
};

class IModifier {
public:
    // Each modifier has one owner, which deletes it through this interface.
    virtual ~IModifier() = default;
    virtual VertexFrame vertex(int32_t i, int32_t j) const = 0;
    // The label's length along the row at relative height t (0 bottom row, 1 top row).
    virtual double rowLength(float t) const = 0;
};

// Lays the grid onto an annular sector. R is the label rectangle, B the frame (the envelope's
// extent, containing R). The label's bottom and top edges land on circles of radius |Rb| and
// |Rt| around the apex, and the frame's edges lie the frame's margins beyond them.
class CurveModifier : public IModifier {
public:
    CurveModifier(const ConeParams& params, int32_t I, int32_t J, const Rect& R, const Rect& B);

    VertexFrame vertex(int32_t i, int32_t j) const override;
    double rowLength(float t) const override;

    int32_t I;
    int32_t J;
    double cx;     // apex x: centre x of R
    double apexY;  // apex y
    Rect R;
    Rect B;
    double theta;  // opening angle of the label's sector
    double Rt;     // signed slant distance from the apex to the label's top edge
    double Rb;     // ... and to its bottom edge; both negative when the cone widens downward
    double topArc;
    double bottomArc;
    bool flip;  // the cone widens downward

private:
    // Radius of row 0 and its span up to row J; angle of column 0 and its span up to column I.
    double r0_ = 0;
    double rSpan_ = 0;
    double phi0_ = 0;
    double phiSpan_ = 0;
};

// A regular grid over the frame: leaves the artwork undistorted (a cylinder's label).
class FlatModifier : public IModifier {
public:
    FlatModifier(int32_t I, int32_t J, const Rect& R, const Rect& B);

    VertexFrame vertex(int32_t i, int32_t j) const override;
    double rowLength(float t) const override;

    int32_t I;
    int32_t J;
    Rect R;
    Rect B;
};

}  // namespace plugin
