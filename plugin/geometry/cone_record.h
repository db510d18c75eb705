#pragma once

// The cone a Tessaly envelope was last laid onto, kept as the envelope's art note so that the
// host (its cut line, dimensions and mock-ups) can know the job's cone without asking the user
// again and without anything more crossing the pipe. The text is plain and locale-free:
//
//   tessaly-cone top=T bottom=B align=A label=x0,y0,x1,y1 frame=x0,y0,x1,y1
//
// with lengths in points, A the eAlignment number, label the rectangle R and frame the
// rectangle B of the job (see modifiers.h).

#include <optional>
#include <string>

#include "cone.h"
#include "geometry_types.h"

namespace plugin {

struct ConeRecord {
    ConeParams params;
    Rect label;  // R
    Rect frame;  // B
};

std::string encodeConeRecord(const ConeRecord& record);

// Nothing for a text that is not a complete record with finite numbers and a known alignment.
std::optional<ConeRecord> decodeConeRecord(const std::string& text);

}  // namespace plugin
