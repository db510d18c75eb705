#pragma once

// The PDF Easel writes: a one-page file a print shop's RIP and cutter take as it is.
//
// Qt's PDF engine draws the art (vectors as vectors, pictures with their soft masks) and
// qpdf's library then makes the page exact, which Qt cannot: Qt's page is whole points and
// its drawing is stretched to fill it. Here the page is the area asked for to the thousandth
// of a point and the drawing is only moved, never scaled. The cut line (the visible paths of
// a layer named "CutContour") is not drawn by Qt but written here as a stroke in the spot
// colour CutContour (a Separation with a 100% magenta alternate, overprinting) inside an
// optional content group of the same name, which is what print-and-cut RIPs look for. Marks
// for the press and the cutter go in the registration colour, a Separation "All" that prints on
// every plate (the layer print::kRegistrationLayerName).
//
// For a press the whole file is converted to CMYK through an ICC profile, which it carries as
// its output intent (cmyk_convert.h), and may be made PDF/X-4 (pdf_x.h). Without, it stays in
// the RGB Qt draws, which is what a sublimation printer takes.
//
// Everything runs on the calling thread; the document must not change while it is written.

#include <QByteArray>
#include <QString>

#include <optional>

#include "document.h"

namespace easel {

class BentOutlines;

// Where the label lies on a print file's page, in document points (y up).
// The resolution Qt draws a PDF's art at, in dots per inch.
constexpr int kPdfResolution = 1200;

struct PrintBoxes {
    Rect trim;         // the TrimBox: the label's extent, where it is cut
    double bleed = 0;  // the BleedBox is the TrimBox grown by this much
};

// How a print file's colour is made.
struct PrintColour {
    bool cmyk = false;  // convert every colour and picture to CMYK
    QString profile;    // the CMYK output profile (an ICC file); empty: defaultCmykProfilePath()
    bool pdfx = false;  // PDF/X-4; needs cmyk
};

// The page a print file of `area` gets: with bleed, exactly the bleed box (the trim box grown
// by the bleed), since nothing beyond it is paper the shop keeps; without, `area` grown to
// take in the trim box.
Rect printPage(const Rect& area, const PrintBoxes& boxes);

// The PDF of `document` whose page is exactly `area` (document points), with the boxes when
// given, its colour made as `colour` asks. On failure returns nothing with a message in `error`.
std::optional<QByteArray> printPdf(const Document& document, const Rect& area,
                                   const std::optional<PrintBoxes>& boxes, QString* error,
                                   const PrintColour& colour = {});

// Writes printPdf whole or not at all (see writeWholeFile). On failure returns false with a
// message naming the file in `error`.
// Paths already bent for the job are taken from `outlines` when bent to the PDF's tolerance
// (bendTolerance(kPdfResolution / 72.0)).
bool writePdfFile(const Document& document, const Rect& area, const QString& path, QString* error,
                  const std::optional<PrintBoxes>& boxes = std::nullopt,
                  const PrintColour& colour = {}, BentOutlines* outlines = nullptr);

}  // namespace easel
