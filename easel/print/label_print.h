#pragma once

// A committed label made ready for print and cut, from the cone the plug-in recorded on its
// envelope (see cone_record.h): the cut line, the bleed and the sector's dimensions. The
// window and batch mode call the same functions, so both see one computation of the sector.
//
// Everything works on the calling thread's document; ids stay valid as the document's rules
// say (art is never disposed here, only added or moved).

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>

#include "cone_record.h"
#include "document.h"
#include "sector.h"

namespace easel::print {

// The layer of the cut line: the name print-and-cut workflows look for.
inline const QString kCutLayerName = QStringLiteral("CutContour");

// The cone a label envelope was laid onto and its sector as the mesh placed it.
struct LabelCone {
    plugin::ConeRecord record;
    plugin::SectorPlace place;
    plugin::SectorFigures figures;
};

// The envelopes named like the plug-in's ("Tessaly"), by id (ids are never reused).
std::set<ArtId> labelEnvelopes(const Document& document);

// The art a layer holds that `id` lies in: `id` itself, or a group around it (the bleed's
// clipping group, a group of the user's).
ArtId topLevelArt(const Document& document, ArtId id);

// Adds the cut line of every label envelope not in `before` that carries its cone, as one
// undoable step: what the window does after a job when its "Cut line" box is ticked. Returns
// how many it added.
int addCutLinesToNewLabels(Document& document, const std::set<ArtId>& before);

// Nothing for art that is not an envelope carrying a cone record, or for a record whose cone
// the geometry refuses.
std::optional<LabelCone> labelCone(const Document& document, ArtId envelope);

// Adds a layer "CutContour" in front of all others holding one closed, unfilled path with a
// 0.25 pt stroke in 100% magenta: the sector's exact outline (two arcs, two straight edges).
// Returns the path.
ArtId addCutLine(Document& document, const LabelCone& cone);
// The same with another outline (the sector with a glue flap).
ArtId addCutLine(Document& document, const plugin::Outline& outline);

// A closed path, unpainted, along `outline`.
Art outlinePath(const plugin::Outline& outline);

// Lays the envelope's mesh again over its contents as they are now, bending the label
// rectangle of `cone` onto its sector (and the side margins as strips, see addBleed).
void layBentMesh(Document& document, ArtId envelope, const LabelCone& cone);

// Lets the art beyond the label's edges show for `length` points all round, and no further:
//  - the envelope's mesh is laid again so that the side margins bend as strips perpendicular
//    to the straight edges (the label's own area keeps the same polar map), with the label's
//    edges on grid lines so that the map may bend there;
//  - the envelope is put into a clipped group whose clipping path is the sector grown by
//    `length`.
// Art that does not reach that far leaves the band empty. Returns the clipped group.
ArtId addBleed(Document& document, ArtId envelope, const LabelCone& cone, double length);
// The same with another clipping outline (a bleed that spares a glue flap's edge).
ArtId addBleed(Document& document, ArtId envelope, const LabelCone& cone,
               const plugin::Outline& clipOutline);

// A length for people: "120.30 mm (341.01 pt)", or "341.01 pt" when the document is in points.
QString describeLength(double points, int16_t rulerUnits);

// A length as JSON: {"<the document's unit>": value, "pt": value}.
QJsonObject lengthJson(double points, int16_t rulerUnits);

// The sector's dimensions, one line each, in words.
QStringList dimensionsText(const plugin::SectorFigures& figures, int16_t rulerUnits);

// The same as one JSON object: "unit" (the document's), "flat", "angle" (degrees), "overlaps",
// and each length as an object {"<unit>": value, "pt": value}: "outerRadius", "innerRadius"
// (not for a flat label), "chord", "width" and "height" (the bounding box), "slantHeight",
// "verticalHeight", "circumference", and "overlap" when the label overlaps itself.
QJsonObject dimensionsJson(const plugin::SectorFigures& figures, int16_t rulerUnits);

}  // namespace easel::print
