#pragma once

// A print sheet of many copies of one committed label, as a document of its own: the copies
// (each its bent art, bleed and cut line, moved and maybe turned half a turn), the marks an
// optical cutter or a guillotine works from, and a slug line naming the job.
//
// Layers of the sheet, back to front: "Labels" (the copies' art), "CutContour" (every copy's
// cut line, which the PDF writes in its spot colour) and "Registration" (marks and slug, which
// the PDF writes in the registration colour, on every plate).

#include <QString>
#include <QTransform>

#include <vector>

#include "document.h"
#include "label_print.h"
#include "sheet_layout.h"

namespace easel::print {

constexpr double kMillimetre = 72 / 25.4;
// Copies keep this far inside the sheet's edges; the slug line runs in the strip below them.
constexpr double kSheetMargin = 5 * kMillimetre;
// Registration marks: squares this large, this far inside the sheet's corners, with nothing
// else within the clearance.
constexpr double kMarkSize = 5 * kMillimetre;
constexpr double kMarkInset = 10 * kMillimetre;
constexpr double kMarkClearance = 5 * kMillimetre;

// The layer of the marks and the slug line.
inline const QString kRegistrationLayerName = QStringLiteral("Registration");

enum class SheetMarks { None, Registration, Crop };

// The four registration marks of a sheet `width` x `height`.
std::vector<Rect> registrationMarks(double width, double height);

// What copies keep to on a sheet with these marks and spacing (size left to layOutSheet).
SheetRules sheetRules(SheetMarks marks, double spacing);

// Maps the label's document onto the sheet for one copy, whose outline (in the label's
// document) has the bounding box `outlineBox`.
QTransform copyTransform(const Rect& outlineBox, const SheetCopy& copy);

struct GangSheet {
    ArtId art = kNoArt;           // the label's art (the bleed's clipping group, or the envelope)
    std::vector<ArtId> cutLines;  // the label's cut line paths, if any
    LabelCone cone;
    Rect outlineBox;  // the bounding box of the outline the layout was made from
    SheetLayout layout;
    SheetMarks marks = SheetMarks::None;
    double bleed = 0;
    double spacing = 0;
    QString slug;  // the slug line's text; empty for none
};

// The sheet's document: one artboard, the sheet, at the origin.
Document gangSheetDocument(const Document& label, const GangSheet& sheet);

}  // namespace easel::print
