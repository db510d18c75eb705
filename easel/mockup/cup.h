#pragma once

// The container a label job was made for, and where each point of the printed label lands on
// it once wrapped.
//
// The container is the frustum of the job's cone between the label's bottom and top edges:
// radius b at height 0 (the label's bottom edge), radius a at the vertical height h (its top
// edge). Heights are measured along the axis, azimuths in radians around it with 0 at the
// label's centre, growing towards the label's right end. Lengths are points.
//
// The label, laid flat, is the annular sector of the job's CurveModifier (or the plain
// rectangle of a cylinder's label); wrapped, a point at slant distance r from the sector's
// apex and angle phi from its centre line lands at slant distance r from the cone's apex and
// azimuth phi / sin(half-angle), which keeps every length on the paper.

#include <QPointF>

#include <optional>

#include "cone_record.h"

namespace easel {

class Cup {
public:
    // Nothing for a record that makes no container: a non-finite or zero-sized layout, a cone
    // the job itself would refuse, or radii that differ by the label's whole height (a flat
    // ring, without height).
    static std::optional<Cup> fromRecord(const plugin::ConeRecord& record);

    double topRadius() const { return a_; }
    double bottomRadius() const { return b_; }
    double verticalHeight() const { return h_; }
    // The container's radius at height z.
    double radiusAt(double z) const { return b_ + (a_ - b_) * z / h_; }
    // The azimuth the label spans around the axis at height z: 2 pi for a label that exactly
    // wraps the container, more where its ends overlap.
    double wrapAngle(double z) const;
    // The point of the flat document that lands at height z, `u` radians round from the label's
    // left end (0 <= u <= wrapAngle(z)).
    QPointF flatPoint(double u, double z) const;
    bool cylinder() const { return cylinder_; }
    const plugin::ConeRecord& record() const { return record_; }

private:
    plugin::ConeRecord record_;
    bool cylinder_ = false;
    double a_ = 0;
    double b_ = 0;
    double h_ = 0;
    // Cone: the sector's apex, opening angle, sine of the half-angle, widening downward.
    double cx_ = 0;
    double apexY_ = 0;
    double theta_ = 0;
    double sine_ = 0;
    bool flip_ = false;
};

}  // namespace easel
