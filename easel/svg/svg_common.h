#pragma once

// Names and units shared by the SVG reader and writer.

#include <QString>

#include <cstdint>

namespace easel::svg {

inline const QString kSvgNs = QStringLiteral("http://www.w3.org/2000/svg");
inline const QString kXlinkNs = QStringLiteral("http://www.w3.org/1999/xlink");
inline const QString kInkscapeNs = QStringLiteral("http://www.inkscape.org/namespaces/inkscape");
inline const QString kSodipodiNs =
    QStringLiteral("http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd");
// Easel's own additions (meshes, the active artboard); other programs ignore them.
inline const QString kEaselNs = QStringLiteral("urn:quillmoor:easel");

// Points per unit for the units SVG lengths may carry, or 0 for an unknown unit.
double pointsPerUnit(const QString& unit);

// The ruler-unit code for a unit name (as in inkscape:document-units), or -1.
int16_t rulerUnitFromName(const QString& unit);
// The unit name for a ruler-unit code; `cssOnly` gives a unit SVG lengths accept (feet and
// "none" become points).
QString rulerUnitName(int16_t code, bool cssOnly);
// Points per unit of a document whose ruler unit is `code`. An Easel document comes from SVG,
// so its pixel is the CSS pixel (3/4 point), not the host interface's one-point pixel; codes
// without a unit count as points.
double documentPointsPerUnit(int16_t code);

// Fingerprints of the bent art Easel wrote for each envelope (<g easel:envelope>), in document
// order: what other editors may change. Each covers the envelope's children other than its
// stored contents and mesh: element names, geometry numbers (to 0.01) and paint.
QStringList envelopeFingerprints(const QByteArray& svg);

}  // namespace easel::svg
