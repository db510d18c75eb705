#pragma once

// What a print shop's preflight would say about a committed label before it is printed.
//
// Warnings are faults the shop would send back: pictures too coarse for their printed size,
// edges where the art stops short of the bleed, a label that overlaps itself. --strict refuses
// them. Notes are facts about how the label was made printable that a careful designer wants to
// know but that are no fault: text outlined into shapes, colours converted to CMYK, art bent as
// a picture instead of as vectors. Every label with text, CMYK output or kept art has them, so
// nothing refuses a note.
//
// Batch mode says each finding on standard error and lists them in the --preflight report; the
// window lists them after a job.

#include <QJsonObject>
#include <QString>

#include <set>
#include <vector>

#include "document.h"
#include "label_print.h"

namespace easel {

// The resolution a picture needs at its printed size.
constexpr double kPrintPpi = 300;

struct PreflightFinding {
    enum Level { Warning, Note };
    Level level = Warning;
    QString message;   // for people, without "warning: " or "note: "
    QJsonObject json;  // "kind" and its figures

    bool isWarning() const { return level == Warning; }
    // The message as it is said: "warning: ..." or "note: ...".
    QString line() const;
};

// Checks the art the label `envelope` bends (on the calling thread; the document is only
// read). A picture's resolution is taken at its printed size: its size in the flat label,
// stretched across as far as the bend stretches the label where the picture lies (nested
// envelopes inside the label are not counted). `bleed` (points, 0 for none) is what each
// edge's art must reach beyond the label. Gives warnings only.
std::vector<PreflightFinding> preflightLabel(const Document& document, ArtId envelope,
                                             const print::LabelCone& cone, double bleed);

// The warning that the wrapped label overlaps itself, when it does; none otherwise. An overlap
// asked for at a sleeve's seam (`seamOverlap`, points) is no fault: only what lies beyond it.
std::vector<PreflightFinding> preflightOverlap(const print::LabelCone& cone, int16_t rulerUnits,
                                               double seamOverlap = 0);

// How the file the label goes into gets its colour.
struct PreflightColour {
    bool cmyk = false;
    QString profile;  // the CMYK profile's own name, when cmyk
};

// The notes on the label `envelope`: each text outlined (its id, first characters and fonts),
// the conversion to CMYK (the profile, and every picture converted), and each piece of art
// bent as a picture instead of as vectors (kept art librsvg draws, paths painted with a
// gradient).
std::vector<PreflightFinding> preflightNotes(const Document& document, ArtId envelope,
                                             const PreflightColour& colour);

// The text of live text's SVG source (its first `length` characters, whitespace collapsed,
// "..." when cut) and the font families it asks for, in order, each once. Source that is not
// well-formed gives what was read before the fault.
struct TextSummary {
    QString text;
    QStringList fonts;
};
TextSummary summarizeText(const QString& source, int length = 24);

// Everything the window lists after a job: for every label envelope that is not in `before`
// and carries its cone, its overlap, its warnings (no bleed asked for) and its notes (RGB).
std::vector<PreflightFinding> preflightNewLabels(const Document& document,
                                                 const std::set<ArtId>& before);

// The report --preflight writes: {"warnings": [...], "count": N, "levels": {"warning": W,
// "note": M}}, every finding in the list, warnings first, each with its "level" ("warning" or
// "note") and "message".
QJsonObject preflightReport(const std::vector<PreflightFinding>& findings);

}  // namespace easel
