#pragma once

// A label job written down, for runs without a window (batch jobs, tests):
//
//   TESSALY_SCRIPT="top=80mm; bottom=60mm; align=middle; commit"
//
// Entries are separated by ';', line breaks or blanks:
//   top=<length>, bottom=<length>   the cone's diameters; a length is a number with an
//                                   optional unit mm, cm, in or pt, and without one it is in
//                                   the document's ruler unit. A diameter left out keeps the
//                                   starting value the job is given.
//   align=top|middle|bottom         which edge the label's width is fitted to (default top)
//   commit | cancel                 how the job ends; exactly one is required
// Keys, units and words are case-insensitive; an entry may appear only once.

#include <optional>
#include <stdexcept>

#include <QString>

struct ScriptLength {
    enum class Unit { Ruler, Millimetre, Centimetre, Inch, Point };

    double value = 0;
    Unit unit = Unit::Ruler;

    // In points. `unitScale` is the document's ruler units per point. Throws ScriptError when
    // a ruler length meets a scale that cannot convert it, and for a diameter that is not
    // greater than 0 or is larger than 100 m.
    double toPoints(double unitScale) const;
};

struct LabelScript {
    std::optional<ScriptLength> top;
    std::optional<ScriptLength> bottom;
    std::optional<int> alignment;  // 0 top, 1 middle, 2 bottom
    bool commit = false;

    // Throws ScriptError naming what is wrong.
    static LabelScript parse(const QString& text);
};

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
