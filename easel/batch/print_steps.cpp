/*
 * Carries a committed label or a cup template to the written file. prepareForPrint takes the bent
 * label, works out its cone, adds the seam, reports the sector's dimensions, runs preflight and
 * only then adds glue flap, bleed and cut line, returning the area a picture must cover;
 * writeOutput then writes SVG, PNG or PDF by the output's suffix. runTemplate builds a template
 * document from the typed lengths instead and writes it the same way, and printColour turns the
 * colour options into the PDF writer's settings.
 */
#include "print_steps.h"

#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>

#include "cmyk_profile.h"
#include "cup_template.h"
#include "label_print.h"
#include "preflight.h"
#include "print_length.h"
#include "renderer.h"
#include "seam.h"
#include "svg.h"
#include "svg_common.h"
#include "whole_file.h"

namespace easel {

namespace {

void printLine(const QByteArray& line) {
    // Writes straight to stdout and flushes, so the JSON line is out before anything written later
    // and stays on a line of its own.
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QByteArray jsonLine(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// An unparsable or empty text gives 0 points, so callers test an option for emptiness first
// wherever 0 would mean something.
double points(const QString& text, int16_t rulerUnits) {
    const std::optional<print::Length> l = print::parseLength(text);
    return l ? l->points(rulerUnits) : 0;
}

fxpipe::eAlignment alignmentOf(const QString& align) {
    if (align == QLatin1String("middle"))
        return fxpipe::Middle;
    if (align == QLatin1String("bottom"))
        return fxpipe::Bottom;
    // Anything but middle or bottom, the empty default included, means top.
    return fxpipe::Top;
}

// The profile's own name for the notes on colour; the profile was read once already when the
// options were checked, so it reads again.
PreflightColour preflightColour(const BatchOptions& options) {
    const PrintColour print = printColour(options);
    PreflightColour colour;
    // Notes on colour speak of CMYK only for a PDF written in CMYK; a profile that fails to load
    // here leaves the colour as not CMYK rather than failing.
    if (formatOf(options.output) != Format::Pdf || !print.cmyk)
        return colour;
    QString error;
    if (const std::optional<CmykProfile> profile = CmykProfile::load(print.profile, &error)) {
        colour.cmyk = true;
        colour.profile = profile->description();
    }
    return colour;
}

// Says every warning and note, writes the --preflight report, and returns false when --strict
// refuses the label (warnings only) or the report cannot be written (after saying why).
bool preflight(const Document& document, ArtId label, const print::LabelCone& cone,
               const BatchOptions& options, double seamOverlap,
               const std::function<void(const QString&)>& say) {
    const int16_t units = document.rulerUnits();
    // The overlap asked for at the seam is no fault; only what the label overlaps beyond it.
    std::vector<PreflightFinding> findings = preflightOverlap(cone, units, seamOverlap);
    const bool overlaps = !findings.empty();
    const double bleed = options.bleed.isEmpty() ? 0 : points(options.bleed, units);
    for (PreflightFinding& f : preflightLabel(document, label, cone, bleed))
        findings.push_back(std::move(f));
    const size_t warnings = findings.size();
    for (PreflightFinding& f : preflightNotes(document, label, preflightColour(options)))
        findings.push_back(std::move(f));
    for (const PreflightFinding& f : findings)
        say(f.line());
    // The report is written before --strict decides, so a refused label still leaves a report with
    // every finding.
    if (!options.preflight.isEmpty()) {
        QString error;
        const QByteArray report = QJsonDocument(preflightReport(findings)).toJson();
        if (!writeWholeFile(options.preflight, report, &error)) {
            say(error + "; nothing written");
            return false;
        }
    }
    if (options.strict && warnings > 0) {
        // When the overlap is the only warning the message names it; an overlap plus any other
        // warning gives the general message.
        say(overlaps && warnings == 1
                ? QStringLiteral("--strict refuses an overlapping label; nothing written")
                : QStringLiteral("--strict refuses a label with warnings; nothing written"));
        return false;
    }
    return true;
}

// The extent of an outline's points (its controls included, which lie close to it).
Rect outlineBounds(const plugin::Outline& outline) {
    Rect r;
    // none makes the first point start the rectangle; an outline without points leaves the default
    // Rect.
    bool none = true;
    for (const plugin::Point& p : outline.points)
        unite(r, none, QPointF(p.x, p.y));
    return r;
}

// The seam the options ask of a committed job, made on the label (growing `cone` by the
// overlap); nothing, after saying why, when it does not fit.
std::optional<print::Seam> seamOfJob(Document& document, ArtId label, const BatchOptions& options,
                                     std::optional<print::LabelCone>* cone,
                                     const std::function<void(const QString&)>& say) {
    // No seam option gives a value-initialized Seam, not nullopt, since nullopt here means the job
    // is refused.
    if (!options.seam.any())
        return print::Seam{};
    QString error;
    std::optional<print::Seam> seam = checkSeamLengths(options.seam, document.rulerUnits(), &error);
    // makeSeam changes the document and, through cone, the figures the later steps use, so it must
    // run before the dimensions are said.
    if (!seam || !makeSeam(document, label, *seam, cone, &error)) {
        say(error + "; nothing written");
        return std::nullopt;
    }
    return seam;
}

}  // namespace

std::optional<Format> formatOf(const QString& path) {
    // Case-insensitive and on the last suffix only: OUT.PNG is a PNG, out.svg.gz has no format.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("svg"))
        return Format::Svg;
    if (suffix == QLatin1String("png"))
        return Format::Png;
    if (suffix == QLatin1String("pdf"))
        return Format::Pdf;
    return std::nullopt;
}

bool writeOutput(const Document& document, Format format, const QString& path, const Rect& area,
                 double dpi, const QString& background, QString* error,
                 const std::optional<PrintBoxes>& boxes, const PrintColour& colour,
                 BentOutlines* outlines) {
    switch (format) {
        case Format::Svg:
            return writeSvgFile(document, path, error);
        case Format::Png:
            // An empty background means transparent; otherwise QColor parses the text, such as a
            // colour name or #rrggbb.
            return writePngFile(document, area, dpi, path, error,
                                background.isEmpty() ? QColor(Qt::transparent) : QColor(background),
                                outlines);
        case Format::Pdf:
            // With print boxes the PDF page is grown from the area by printPage; without them the
            // area is the page.
            return writePdfFile(document, boxes ? printPage(area, *boxes) : area, path, error,
                                boxes, colour, outlines);
    }
    return false;
}

PrintColour printColour(const BatchOptions& options) {
    PrintColour c;
    // CMYK comes from --color cmyk or, when --color is absent, from --pdfx or --icc: --icc FILE
    // alone gives CMYK, --color rgb alone gives RGB.
    c.cmyk = options.color == QLatin1String("cmyk") ||
             (options.color.isEmpty() && (options.pdfx || !options.icc.isEmpty()));
    c.profile = options.icc;
    c.pdfx = options.pdfx;
    return c;
}

bool checkPrintColour(const BatchOptions& options, Format format, QString* error) {
    // Only the first colour option given is named in the message, in the order --color, --icc,
    // --pdfx.
    const char* given = !options.color.isEmpty() ? "--color"
                        : !options.icc.isEmpty() ? "--icc"
                        : options.pdfx           ? "--pdfx"
                                                 : nullptr;
    if (!given)
        return true;
    if (format != Format::Pdf) {
        *error = QString("%1 applies to PDF output only").arg(given);
        return false;
    }
    if (options.color == QLatin1String("rgb") && (options.pdfx || !options.icc.isEmpty())) {
        *error = options.pdfx ? QStringLiteral(
                                    "--pdfx writes PDF/X-4 for a CMYK press: it "
                                    "cannot be given with --color rgb")
                              : QStringLiteral(
                                    "--icc names a CMYK profile: it cannot be given "
                                    "with --color rgb");
        return false;
    }
    const PrintColour colour = printColour(options);
    // Loading the profile here, an empty name meaning the default, makes an unreadable --icc fail
    // before any work; RGB needs no profile.
    return !colour.cmyk || CmykProfile::load(colour.profile, error).has_value();
}

bool checkPrintLength(const QString& option, const QString& text, QString* error) {
    const std::optional<print::Length> l = print::parseLength(text);
    if (!l) {
        *error = QString(
                     "%1 takes a length such as 3mm, 0.125in or 9 (a number with mm, cm, "
                     "in, pt or no unit), not '%2'")
                     .arg(option, text);
        return false;
    }
    // Written as !(value > 0) so that zero and a NaN value are both refused.
    if (!(l->value > 0)) {
        *error = QString("%1 must be greater than zero, not %2").arg(option, text.trimmed());
        return false;
    }
    return true;
}

std::optional<Rect> prepareForPrint(Document& document, ArtId label, const BatchOptions& options,
                                    const std::function<void(const QString&)>& say,
                                    QByteArray* dimensionsLine, std::optional<PrintBoxes>* boxes,
                                    int* refusal, BentOutlines* outlines) {
    Rect extent;
    bool empty = true;
    // An SVG keeps the whole document and grows its page by itself; measuring the bent art
    // costs as much as bending it again, so only pictures pay for it.
    const bool picture = formatOf(options.output) != Format::Svg;
    auto show = [&](ArtId id) {
        if (!picture)
            return;
        bool nothing = true;
        const Rect r = paintedBounds(document, id, &nothing, outlines);
        if (!nothing)
            unite(extent, empty, r);
    };
    std::optional<print::LabelCone> cone = print::labelCone(document, label);
    // A label without cone data can get no cut line, bleed or seam; it is still written, measured
    // as it stands.
    if (!cone) {
        if (options.cutLine || !options.bleed.isEmpty())
            say("the label does not say which cone it was laid onto; no cut line or bleed added");
        if (options.seam.any())
            say("the label does not say which cone it was laid onto; no overlap or glue flap "
                "added");
        show(label);
        return extent;
    }
    const int16_t units = document.rulerUnits();
    const std::optional<print::Seam> seam = seamOfJob(document, label, options, &cone, say);
    if (!seam) {
        // refusal is set only for a seam that does not fit; a preflight refusal below returns
        // nullopt and leaves it untouched.
        if (refusal)
            *refusal = kExitUsage;
        return std::nullopt;
    }
    // The sector is said on err and its JSON kept in dimensionsLine before preflight, so both are
    // set even when preflight then refuses the label.
    say("the label's sector:");
    for (const QString& line :
         print::dimensionsText(cone->figures, units) + print::seamText(*seam, units))
        say("  " + line);
    QJsonObject dimensions = print::dimensionsJson(cone->figures, units);
    print::addSeamJson(&dimensions, *seam, units);
    *dimensionsLine = jsonLine(dimensions);
    const plugin::Outline flap = print::flapOutline(cone->place, seam->flap);
    // The trim box covers the sector and, with a flap, the flap's points too, since the flap is
    // paper cut with the label.
    Rect trim = plugin::sectorBounds(cone->place);
    if (seam->flap > 0) {
        bool none = false;
        unite(trim, none, outlineBounds(flap));
    }
    if (boxes)
        *boxes = PrintBoxes{trim, options.bleed.isEmpty() ? 0 : points(options.bleed, units)};

    // Preflight runs before the flap, bleed band and cut line are added, so it checks only the
    // label's own art.
    if (!preflight(document, label, *cone, options, seam->overlap, say))
        return std::nullopt;
    if (seam->flap > 0) {
        // Ink-free: nothing shows on it, but it is paper of the label all the same.
        print::addGlueFlap(document, *cone, seam->flap);
        if (picture)
            unite(extent, empty, outlineBounds(flap));
    }
    if (options.bleed.isEmpty()) {
        show(label);
    } else {
        const double bleed = points(options.bleed, units);
        // Beside a flap the bleed goes through bleedBesideFlap rather than taking the full bleed
        // along every edge.
        const ArtId group = seam->flap > 0
                                ? print::addBleed(document, label, *cone,
                                                  print::bleedBesideFlap(cone->place, bleed))
                                : print::addBleed(document, label, *cone, bleed);
        // The whole band, also where the art leaves it empty: that is paper to be cut. The art
        // shows only within it, so there is nothing more to measure.
        const Art* clipping = document.art(document.art(group)->members.front());
        unite(extent, empty, document.bounds(clipping->id));
    }
    if (options.cutLine)
        show(seam->flap > 0
                 ? print::addCutLine(document, print::outlineWithFlap(cone->place, seam->flap))
                 : print::addCutLine(document, *cone));
    return extent;
}

int16_t templateUnits(const BatchOptions& options) {
    // The first length with a unit, in the order height, top, bottom, sets the units: --height 90
    // --top 3.5in --bottom 80mm uses the unit of 3.5in and reads the bare 90 in it; all bare gives
    // points.
    for (const QString& text : {options.height, options.top, options.bottom}) {
        const std::optional<print::Length> l = print::parseLength(text);
        if (l && !l->unit.isEmpty())
            return svg::rulerUnitFromName(l->unit);
    }
    return plugin::host::RulerUnit::Points;
}

int runTemplate(const BatchOptions& options, QTextStream& err) {
    auto say = [&](const QString& line) { err << "easel: " << line << Qt::endl; };

    const int16_t units = templateUnits(options);
    print::CupMeasurements cup;
    cup.top = points(options.top, units);
    cup.bottom = points(options.bottom, units);
    cup.height = points(options.height, units);
    cup.alignment = alignmentOf(options.align);
    cup.gap = options.gap.isEmpty() ? 0 : points(options.gap, units);
    cup.bleed = options.bleed.isEmpty() ? 0 : points(options.bleed, units);
    cup.rulerUnits = units;

    QString error;
    const std::optional<Rect> artboard = print::templateArtboard(cup, &error);
    if (!artboard) {
        say(error);
        return kExitUsage;
    }
    std::optional<print::Seam> seam = checkSeamLengths(options.seam, units, &error);
    if (!seam || !print::checkSeamFits(*seam, artboard->width(), units, &error)) {
        say(error + "; nothing written");
        return kExitUsage;
    }
    Document document = print::cupTemplate(cup, *artboard);
    print::addSeamGuides(document, *artboard, *seam);
    // A picture of the template is a proof of its guides, so it prints them; the SVG keeps
    // them from printing once drawn on.
    const Format format = *formatOf(options.output);
    if (format != Format::Svg)
        for (const Layer& l : document.layers())
            document.layer(l.id)->printed = true;
    // The extra point keeps the bleed's edge inside the area: bleed 9 gives a margin of 10 on each
    // side, and overlap 6 with flap 12 reaches 19 beyond the right edge, where the larger of
    // margin and reach is used.
    const double margin = cup.bleed > 0 ? cup.bleed + 1 : 0;
    // The seam's guides lie beyond the right edge.
    const double seamReach = seam->overlap + seam->flap > 0 ? seam->overlap + seam->flap + 1 : 0;
    const Rect area{artboard->x0 - margin, artboard->y0 - margin,
                    artboard->x1 + std::max(margin, seamReach), artboard->y1 + margin};
    if (!writeOutput(document, format, options.output, area, options.dpi, options.background,
                     &error, std::nullopt, printColour(options))) {
        say(error);
        return kExitOutput;
    }

    // The label a job with the same seam makes: the overlap lengthens it.
    const plugin::SectorFigures figures =
        plugin::sectorFigures(artboard->width() + seam->overlap, artboard->height(),
                              {cup.top, cup.bottom, cup.alignment});
    say(QString("wrote %1: an artboard %2 wide and %3 high")
            .arg(options.output, print::describeLength(artboard->width(), units),
                 print::describeLength(artboard->height(), units)));
    say("bent on this cup, its sector is:");
    for (const QString& line :
         print::dimensionsText(figures, units) + print::seamText(*seam, units))
        say("  " + line);
    QJsonObject dimensions = print::dimensionsJson(figures, units);
    print::addSeamJson(&dimensions, *seam, units);
    // The JSON line is printed only after the file was written, so a failed write leaves standard
    // output empty.
    printLine(jsonLine(dimensions));
    return kExitCommitted;
}

}  // namespace easel
