/*
 * Parses and checks the seam options, then applies the overlap to a committed label.
 * parseSeamOption stores each value as trimmed text after refusing a repeat, a bad length, a
 * length of zero or less, or (when a unit is typed) one beyond the limit. checkSeamLengths later
 * turns both texts into points in the document's unit and checks only the limits. makeSeam then
 * checks the seam against the real label's width and grows the cone by the overlap, so the three
 * run in that order.
 */
#include "seam_options.h"

#include "print_length.h"

namespace easel {

namespace {

// Whether a length is beyond anything glued, judged in points.
bool tooLong(double points) {
    // The small tolerance keeps a length equal to print::kMaxSeamLength from being refused over a
    // last-digit rounding difference after conversion.
    return points > print::kMaxSeamLength + 1e-9;
}

}  // namespace

bool isSeamOption(const QString& option) {
    return option == QLatin1String("--overlap") || option == QLatin1String("--glue-flap");
}

bool parseSeamOption(const QString& option, const QString& value, SeamOptions* options,
                     QString* error) {
    auto fail = [&](const QString& why) {
        *error = why;
        return false;
    };
    // A reference into `options`, so the assignment at the end fills overlap or flap; any option
    // other than --overlap lands in flap, so callers pass only what isSeamOption accepts.
    QString& slot = option == QLatin1String("--overlap") ? options->overlap : options->flap;
    if (!slot.isEmpty())
        return fail(QString("%1 is given twice").arg(option));
    const std::optional<print::Length> l = print::parseLength(value);
    if (!l)
        return fail(QString("%1 takes a length such as 10mm, 0.5in or 12 (a number with mm, cm, "
                            "in, pt or no unit), not '%2'")
                        .arg(option, value));
    // Written as a negation so that a NaN value fails too.
    if (!(l->value > 0))
        return fail(QString("%1 must be greater than zero, not %2").arg(option, value.trimmed()));
    // A unit-less length waits for the document's unit.
    if (!l->unit.isEmpty() && tooLong(l->points(plugin::host::RulerUnit::Points)))
        return fail(QString("%1 must be at most 100 mm, not %2").arg(option, value.trimmed()));
    // Kept as text, not points, because a unit-less length can only be converted once the ruler
    // units are known.
    slot = value.trimmed();
    return true;
}

std::optional<print::Seam> checkSeamLengths(const SeamOptions& options, int16_t rulerUnits,
                                            QString* error) {
    print::Seam seam;
    // Each pair links a typed text to the Seam field it fills; an empty text leaves that field at
    // its default.
    for (const auto& [text, length] :
         {std::pair{&options.overlap, &seam.overlap}, std::pair{&options.flap, &seam.flap}}) {
        if (text->isEmpty())
            continue;
        const std::optional<print::Length> l = print::parseLength(*text);
        *length = l ? l->points(rulerUnits) : 0;
    }
    // The lengths are checked against a label as wide as any could be: only the limits count.
    if (!print::checkSeamFits(seam, 1e300, rulerUnits, error))
        return std::nullopt;
    return seam;
}

bool makeSeam(Document& document, ArtId envelope, const print::Seam& seam,
              std::optional<print::LabelCone>* cone, QString* error) {
    // A label that does not carry its cone has nothing to grow, which counts as success.
    if (!*cone)
        return true;
    if (!print::checkSeamFits(seam, (*cone)->record.label.normalised().width(),
                              document.rulerUnits(), error))
        return false;
    // Only the overlap is applied here; the flap length is checked but not drawn by this function.
    if (seam.overlap > 0)
        *cone = print::addOverlap(document, envelope, **cone, seam.overlap);
    return true;
}

QString seamHelpText() {
    return QStringLiteral(
        "  --overlap LENGTH make the label this much longer at its right end (along the\n"
        "                   fitted edge) for gluing a sleeve: the art from its left end is\n"
        "                   repeated there, so the pattern runs on across the seam\n"
        "  --glue-flap LENGTH\n"
        "                   add an ink-free flap this wide beyond the right straight edge,\n"
        "                   its outline on the non-printing layer \"Glue\"; the cut line goes\n"
        "                   round it (each at most 100 mm; with --template both are\n"
        "                   drawn as guides beside the artboard)\n");
}

}  // namespace easel
