#pragma once

// Drawing a document with QPainter, on screen or into pictures (PNG, PDF).
//
// What is drawn, back to front as the layers and groups hold it:
// - paths and compound paths: filled with their fill rule, then stroked (width, cap, join,
//   miter limit, opacity); a paint of kind None, or a stroke of width 0, draws nothing;
// - groups; a clipped group clips its other members to the union of its clipping paths,
//   inside whatever clips the group itself. Clipping paths are not painted;
// - raster images (their embedded picture) and placed images (the linked file when it can be
//   read, else a neutral grey frame with a cross, as for a missing link), fitted to their
//   frame by preserveAspectRatio;
// - paths painted with gradients (linear, radial, their spread and transform) and dashed
//   strokes; groups with an opacity below 1 as one layer faded as a whole;
// - live text as its glyph outlines; kept art (filters, masks, patterns, markers) by librsvg;
// - envelopes: their contents bent through the mesh, nested envelopes bent through every mesh
//   around them. Paths and text bend as exact vectors; what cannot (images, gradients, kept
//   art) bends as a picture resampled through the same meshes at the output's resolution
//   (a PNG's own, else 300 dpi), clipped to its bent outline.
// Hidden art, hidden and non-printing layers, mesh art and an envelope's own mesh draw nothing.
//
// Drawing with a painter runs on the calling thread. Pictures (renderImage, writePngFile) and
// measuring with kept outlines (paintedBounds) also work on the threads of a shared pool, with
// the same outcome as one thread. The document must not change while it is drawn or measured.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <functional>

#include "document.h"
#include "path_sink.h"

class QPainter;

namespace easel {

class BentOutlines;

// Builds a QPainterPath from what it is fed, in the coordinates it is given. The fill rule is
// the caller's business (QPainterPath::setFillRule).
class PainterPathSink : public PathSink {
public:
    void moveTo(const QPointF& p) override { path_.moveTo(p); }
    void lineTo(const QPointF& p) override { path_.lineTo(p); }
    void curveTo(const QPointF& c1, const QPointF& c2, const QPointF& p) override {
        path_.cubicTo(c1, c2, p);
    }
    void closePath() override { path_.closeSubpath(); }

    QPainterPath& path() { return path_; }

private:
    QPainterPath path_;
};

// Draws `document` with `painter`, whose transform must map document points (y up) to the
// device; areaToDevice gives one for a picture. The painter's state is left as it was found.
// Curves bent by envelopes stay within a quarter of a device pixel of the exact bend
// (bendTolerance); on a device of pixels they reach it as straight sides within another
// quarter pixel of those curves, as it would have flattened them itself. With `outlines` of
// that tolerance, paths already bent for the job are taken from it and the others kept there.
void renderDocument(const Document& document, QPainter& painter, BentOutlines* outlines = nullptr);

// Draws the art `id` alone with `painter` (set up as for renderDocument), as renderDocument
// draws it in its place: an envelope bent, art inside an envelope flat. With `parts` above 1
// only the `part`-th of `parts` consecutive runs of its painted pieces (paths, images, in paint
// order) is drawn, each run with the clips around it, so that runs drawn apart onto clear
// pictures and laid over each other in order make the whole picture. The runs may be drawn
// on different threads at once. `stop`, when given, is asked every few pieces: once it says
// yes the drawing is left unfinished and false returned.
bool renderArt(const Document& document, ArtId id, QPainter& painter, int part = 0, int parts = 1,
               std::function<bool()> stop = {});

// renderArt with what all the runs of one picture share worked out once.
struct ArtRun {
    int part = 0;
    int parts = 1;
    long pieces = -1;  // countPieces of the art when known
    // When the art is an envelope: the bounds of its contents, when known.
    const Rect* contentsBounds = nullptr;
    std::function<bool()> stop;
};
bool renderArt(const Document& document, ArtId id, QPainter& painter, const ArtRun& run);
// How many painted pieces renderArt splits the art `id` into runs of.
long countPieces(const Document& document, ArtId id);

// The extent of what drawing `id` paints, in document points: fills, strokes at their width,
// images' frames, as far as the clipping paths inside it let them show, bent by the envelopes
// inside it (and by `id` itself when it is one).
// Art that paints nothing (hidden, unpainted, clipped away) sets *empty.
// Strokes count as far as their pen can reach (stroke_bounds.h): never less than they paint.
// Bent art is measured as bent to 0.05 pt, or with `outlines` as bent to its tolerance, where
// the bent outlines are kept for drawing the same art afterwards.
Rect paintedBounds(const Document& document, ArtId id, bool* empty = nullptr,
                   BentOutlines* outlines = nullptr);

// The area a picture of the document shows: the active artboard, else the first artboard,
// else the extent of the visible art, else a Letter page at the origin.
Rect outputArea(const Document& document);

// Maps `area` (document points, y up) onto a device rectangle (0, 0)-(size), y down.
QTransform areaToDevice(const Rect& area, const QSizeF& size);

// The pixel size of a picture of `area` at `dpi` dots per inch (at least 1 x 1).
QSize pictureSize(const Rect& area, double dpi);

// Whether art bends as a picture rather than as exact vectors: images, kept art, and paths
// painted with a gradient.
bool bendsAsPicture(const Art& art);

// The art bent through `bends` (the envelopes around it, outermost first; the innermost bends
// first) as a picture at `pixelsPerPoint`: what the art draws flat,
// resampled through the meshes. *area receives the document rectangle (y up) the picture
// covers; a null image when the art draws nothing or the picture would be too large.
class MeshMap;
QImage bentPicture(const Document& document, ArtId id, const std::vector<const MeshMap*>& bends,
                   double pixelsPerPoint, Rect* area);

// A picture of `area` at `dpi` on `background`. Returns a null image when the picture would
// be unreasonably large (over 30000 pixels a side or 400 million pixels) to allocate.
// `outlines` as for renderDocument.
QImage renderImage(const Document& document, const Rect& area, double dpi,
                   const QColor& background = Qt::white, BentOutlines* outlines = nullptr);

// Writes a PNG of `area` at `dpi` on `background`, whole or not at all (see writeWholeFile).
// Transparent by default: wherever the document paints nothing (around a bent label, say)
// the picture shows whatever it is laid on. On failure returns false with a message naming
// the file in `error`.
bool writePngFile(const Document& document, const Rect& area, double dpi, const QString& path,
                  QString* error, const QColor& background = Qt::transparent,
                  BentOutlines* outlines = nullptr);

// Encodes `image` as a PNG and writes it whole or not at all. On failure returns false with a
// message naming the file in `error`.
bool writePngImage(const QImage& image, const QString& path, QString* error);

}  // namespace easel
