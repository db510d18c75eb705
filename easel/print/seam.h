#pragma once

// A sleeve's seam: an overlap that makes the label longer at its right end (where the art
// ends) so that the pattern runs on unbroken under the glued seam, and an ink-free glue flap
// beyond that end.
//
// The overlap is made on the bent output itself: the label rectangle R of the envelope's cone
// grows to the right by the overlap (the label's width is its length along the fitted edge,
// so the sector's straight edges move that far apart along the fitted circle), a copy of the
// art shifted by R's width fills the new strip, and the envelope's mesh is laid again over
// the longer sector. The grown cone goes into the envelope's note, so that the cut line, the
// bleed, the dimensions and the mock-up all see the label as it prints.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "label_print.h"

namespace easel::print {

// The non-printing layer that holds a glue flap's outline.
inline const QString kGlueLayerName = QStringLiteral("Glue");

// The longest overlap or flap anyone glues: a tenth of a metre.
constexpr double kMaxSeamLength = 100 * 72 / 25.4;

struct Seam {
    double overlap = 0;  // points along the fitted edge; 0 for none
    double flap = 0;     // points square to the straight edge; 0 for none
};

// Whether a seam of `seam` fits a label `labelWidth` points wide (the overlap repeats art from
// the other end, so it must be shorter than the label). On failure returns false with a
// message for the user in `error`.
bool checkSeamFits(const Seam& seam, double labelWidth, int16_t rulerUnits, QString* error);

// Lengthens the label of `envelope` by `overlap` at its right end as described above and
// returns its grown cone. Undone as one with the command around it, if any.
LabelCone addOverlap(Document& document, ArtId envelope, const LabelCone& cone, double overlap);

// Outlines in the sector's place (lengths in points):
//  - the sector with a flap of `flap` beyond its right straight edge, as one closed outline:
//    the cut line that goes round the flap;
//  - the flap alone;
//  - the sector grown by `bleed` on every side but the right straight edge, which the flap
//    keeps free of ink.
plugin::Outline outlineWithFlap(const plugin::SectorPlace& place, double flap);
plugin::Outline flapOutline(const plugin::SectorPlace& place, double flap);
plugin::Outline bleedBesideFlap(const plugin::SectorPlace& place, double bleed);

// Adds the layer "Glue" (locked, non-printing) holding the flap's outline. Returns the path.
ArtId addGlueFlap(Document& document, const LabelCone& cone, double flap);

// A cup template's guides of the seam, in the non-printing layers "Overlap" (the strip beyond
// the artboard's right edge that repeats the art from its left end, and that left strip) and
// "Glue" (the flap beyond the overlap).
void addSeamGuides(Document& document, const Rect& artboard, const Seam& seam);

// The seam in the dimensions: lines in words, and the keys "seamOverlap" and "glueFlap" (as
// lengthJson) when they are made.
QStringList seamText(const Seam& seam, int16_t rulerUnits);
void addSeamJson(QJsonObject* dimensions, const Seam& seam, int16_t rulerUnits);

}  // namespace easel::print
