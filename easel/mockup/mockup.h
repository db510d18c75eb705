#pragma once

// Pictures of a Tessaly label on its container: the frustum of the job's cone, lit simply,
// with the label wrapped on it exactly as the job's sector prints it, on a transparent
// background.
//
// The label is not drawn a second time: Easel's renderer paints the bent envelope flat once
// (FlatLabel), and each picture of the container casts one ray per pixel (more along edges)
// against the frustum and samples that flat picture where the ray meets the label.
//
// What a picture shows: the container's plain body where the label does not cover it, the
// label's stock (white) under its art where it does, the seam as a thin dark line at the
// label's ends, where the ends overlap a faint shade with the buried end dashed, the open top
// with its rim and the inside, the closed bottom.
//
// Everything runs on the calling thread, except that renderMockup spreads its rows over a few
// worker threads it joins before returning. The document must not change while a FlatLabel is
// made; a FlatLabel is a value, independent of the document afterwards.

#include <QImage>
#include <QSize>
#include <QString>
#include <QTransform>

#include <optional>

#include "cup.h"
#include "document.h"

namespace easel {

// The envelope a picture of the container shows: a "Tessaly" envelope that carries the cone
// it was laid onto. The first such envelope in the selection (selected itself or holding
// selected art), else, unless `selectedOnly`, the last one in the document.
ArtId findLabelEnvelope(const Document& document, bool selectedOnly);

// The container `envelope` wraps, from the cone it carries; nothing when it carries none or
// the cone makes no container.
std::optional<Cup> labelCup(const Document& document, ArtId envelope);

// The label painted flat, with the container it wraps.
struct FlatLabel {
    Cup cup;
    QImage picture;        // premultiplied ARGB, transparent where nothing is painted
    QTransform toPicture;  // document points (y up) to the picture's pixels
};

// Paints `envelope` alone, the art around it left out, at `pixelsPerPoint`. Nothing when the
// envelope carries no usable cone or the picture would be too large.
std::optional<FlatLabel> makeFlatLabel(const Document& document, ArtId envelope,
                                       double pixelsPerPoint);
// The same for a caller that already has the envelope's container from labelCup.
std::optional<FlatLabel> makeFlatLabel(const Document& document, ArtId envelope, const Cup& cup,
                                       double pixelsPerPoint);

enum class Projection { Perspective, Orthographic };

// The steepest a viewer may look down onto the container or up at it, in degrees: the limit
// of --mockup-elevation and of dragging the window's view.
constexpr double kMaxElevation = 80;

struct MockupView {
    // Degrees the viewer has walked round the container from the label's centre, towards
    // its right end: 0 front, 180 back (where the seam is), -90 left, 90 right.
    double azimuth = 0;
    // Degrees the viewer looks down onto the container (negative: up from below), at most
    // kMaxElevation either way.
    double elevation = 15;
    Projection projection = Projection::Perspective;
};

// How large the container appears: the container fills the picture, less a margin of 5% of
// each side, centred. The same for every azimuth.
double mockupScale(const Cup& cup, const MockupView& view, const QSize& size);

// The pixel density a flat picture needs so that a mock-up of `size` samples it finely enough.
double flatResolutionFor(const Cup& cup, const QSize& size);

// One view of the container. A null image for an empty size.
QImage renderMockup(const FlatLabel& label, const MockupView& view, const QSize& size);

// `views` views round the container side by side, each `size`, the first at view.azimuth and
// each next one 360 / views degrees further round.
QImage renderTurntable(const FlatLabel& label, const MockupView& view, const QSize& size,
                       int views);

}  // namespace easel
