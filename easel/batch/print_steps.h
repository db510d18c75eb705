#pragma once

// The print-production steps of batch mode: checking the print options, making a committed
// label ready to print and cut, writing an empty template for a cup, and writing a document as
// the kind of file its output's name asks for.

#include <QByteArray>
#include <QString>
#include <QTextStream>

#include <functional>
#include <optional>

#include "batch.h"
#include "bent_outlines.h"
#include "document.h"
#include "print_pdf.h"

namespace easel {

// The kinds of file `--output` writes, by the name's extension (any case).
enum class Format { Svg, Png, Pdf };
std::optional<Format> formatOf(const QString& path);

// Writes `document` as `format`: an SVG holds the whole document, a PNG (at `dpi`, on the
// colour `background` names, transparent when it is empty) or PDF is a picture of `area`. A
// PDF with `boxes` gets its trim and bleed boxes, on the page printPage makes of `area`. On
// failure returns false with a message for the user in `error`.
// A PDF's colour is made as `colour` asks. A PNG takes the paths already bent from
// `outlines` (renderer.h), when they were bent to its tolerance.
bool writeOutput(const Document& document, Format format, const QString& path, const Rect& area,
                 double dpi, const QString& background, QString* error,
                 const std::optional<PrintBoxes>& boxes = std::nullopt,
                 const PrintColour& colour = {}, BentOutlines* outlines = nullptr);

// The colour a PDF of these options gets.
PrintColour printColour(const BatchOptions& options);

// Checks --color, --icc and --pdfx against each other and the output's format, and reads the
// profile a CMYK PDF would be converted through (the default one too), so that a bad profile
// is refused before any job runs. On failure returns false with a message in `error`.
bool checkPrintColour(const BatchOptions& options, Format format, QString* error);

// Checks the value of --bleed, --gap or --height: a length greater than zero. On failure
// returns false with a message for the user in `error`.
bool checkPrintLength(const QString& option, const QString& text, QString* error);

// After a committed job on `label`: says the sector's dimensions, warns of an overlap, adds
// the cut line and the bleed the options ask for. Returns the extent a picture must show of
// the label (the bent art as far as it shows, the cut line, the whole bleed; for SVG output only
// the bleed), or nothing when
// --strict refuses an overlapping label or the seam does not fit the label, after saying why
// (`refusal` then gets the exit code: kExitUsage for the seam). `dimensionsLine` gets the
// dimensions as one line of JSON, and `boxes` the sector's extent and the bleed when the label
// carries its cone. Measuring keeps the label's bent paths in `outlines` when given, for
// drawing them afterwards.
std::optional<Rect> prepareForPrint(Document& document, ArtId label, const BatchOptions& options,
                                    const std::function<void(const QString&)>& say,
                                    QByteArray* dimensionsLine,
                                    std::optional<PrintBoxes>* boxes = nullptr,
                                    int* refusal = nullptr, BentOutlines* outlines = nullptr);

// The unit a template is drawn in: the first unit typed among the height, top and bottom (the
// unit the cup was measured in); points when none has one.
int16_t templateUnits(const BatchOptions& options);

// `easel --template`: writes the cup's empty template and returns the exit code.
int runTemplate(const BatchOptions& options, QTextStream& err);

}  // namespace easel
