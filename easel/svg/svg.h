#pragma once

// Easel's documents in and out of SVG files.
//
// Mapping between SVG and the document:
// - Document coordinates are points with y up: a point (x, y) of the root's user space is
//   (s x, s (h - y)) in the document, where h is the viewBox height and s the size of a user
//   unit in points. A viewBox of "0 0 W H" thus puts the page at (0, 0)-(W s, H s).
// - Top-level groups with inkscape:groupmode="layer" are layers (display:none hides them,
//   sodipodi:insensitive locks them); top-level art outside any layer goes to a layer of its
//   own. Nested layers are ordinary groups.
// - Transforms are applied to path geometry; images keep theirs.
// - Inkscape pages are the artboards; without them the page (viewBox) is the one artboard.
// - The ruler unit is inkscape:document-units, else the unit of the root's width.
// - An art's name is its inkscape:label, else its id.
// - An element with clip-path becomes a clipped group whose first member is the clipping path:
//   a <g> itself, anything else wrapped in a new group.
// - <image>: a data: URI is raster art, anything else placed (linked) art. A relative file
//   name is resolved against `baseDir` on reading and written relative to it.
// - Envelopes are written as their contents bent through the mesh (a group named like the
//   envelope), which any viewer shows; beside it, the unbent contents in a
//   <defs easel:contents="true"> and the mesh as an easel:mesh element, which other programs
//   do not draw and from which Easel reads the envelope back. Paths and text inside an
//   envelope bend as vectors; images, gradients and kept art as pictures through the mesh
//   (render/renderer.h), embedded as PNG and clipped to their bent outline. The envelope
//   carries easel:bent, a fingerprint of that bent art: when another editor changed it, the
//   reader keeps the art as the file shows it, with the unbent contents hidden beside it, and
//   warns.
// - Styles cascade as in browsers: presentation attributes, <style> sheets (svg_css.h),
//   style="", !important. Linear and radial gradients become the paths' gradients; dashes,
//   visibility, display, <switch>, nested <svg>, <use> of <symbol> are read natively; group
//   opacity stays on the group.
// - <text> (with <tspan>, <tref>, anchors, fonts through fontconfig) and Inkscape's flowed
//   text become live text: a group of glyph outlines that keeps the text element, written
//   back as text (svg_text.h).
// - What Easel does not model (masks, filters, patterns, markers, clip paths in
//   objectBoundingBox units, foreign elements) becomes kept art: the element's source with
//   what it refers to and its computed style, drawn by librsvg and written back as it was.
//   Elements Easel cannot draw at all, missing linked images, fonts that are not installed
//   (and the installed face of the same metrics that stands in, svg_font_aliases.h), SVG
//   fonts and animations are named in warnings; the document keeps them.
// - Linked files (the drawing, linked pictures) are read only when they are regular files,
//   wherever they are (svg_limits.h has every limit); a linked drawing is drawn by librsvg
//   without its own links, and one that links back to a drawing being read is left out with
//   a warning.
// - Refused with an error: malformed or cut short XML, a <use> reference loop, a picture
//   over 30000 pixels a side or 200 million pixels, a linked image that exists but cannot
//   be read (a FIFO or a device included), a file over 64 MB (unpacked too), a data: URI
//   over 32 MB, an element of over 1000 attributes, entities holding markup, more than a
//   million elements once <use> is expanded, text whose characters times font size pass
//   10 million points.
// - Refused too, before anything recurses over them: elements nested more than 256 deep
//   (counting through <use>) and chains of more than 64 <use>.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "document.h"

namespace easel {

// Reads an SVG file into `document`, replacing its contents and history. On failure returns
// false, leaves `document` untouched and sets `error` to a message naming the file, the line
// where known, and the problem.
// What was read but not fully handled goes to `warnings`, one line each, naming the file and
// line; the font families asked for that are not installed and that neither a face of the
// same metrics nor the file itself (as an SVG font) answers (their text is drawn with another)
// to `missingFonts`. Compressed files (.svgz) are unpacked. Text needs a QGuiApplication.
bool readSvgFile(const QString& path, Document* document, QString* error,
                 QStringList* warnings = nullptr, QStringList* missingFonts = nullptr);
// The same for SVG text; `fileName` names it in messages.
bool readSvg(const QByteArray& data, const QString& fileName, const QString& baseDir,
             Document* document, QString* error, QStringList* warnings = nullptr,
             QStringList* missingFonts = nullptr);

// The document as SVG text.
QByteArray writeSvg(const Document& document, const QString& baseDir);
// Writes atomically: an existing file is replaced only once the new one is complete.
bool writeSvgFile(const Document& document, const QString& path, QString* error);

}  // namespace easel
