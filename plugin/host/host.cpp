#include "host.h"

#include "units.h"

namespace plugin::host {

// The units table is numbered by these codes.
static_assert(RulerUnit::None == units::kNone && RulerUnit::Inches == units::kInches &&
              RulerUnit::Centimeters == units::kCentimeters &&
              RulerUnit::Points == units::kPoints && RulerUnit::Picas == units::kPicas &&
              RulerUnit::Millimeters == units::kMillimeters &&
              RulerUnit::Pixels == units::kPixels && RulerUnit::Q == units::kQ &&
              RulerUnit::Feet == units::kFeet);

// Out of line so that the interface's vtable has one home.
IHost::~IHost() = default;

}  // namespace plugin::host
