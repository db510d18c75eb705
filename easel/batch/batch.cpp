/*
 * Runs Easel's command line. parseArguments turns the arguments into a mode and BatchOptions,
 * checking every combination, and easelMain dispatches on that mode to help, the cup list,
 * templates, the window or a batch job. runBatch reads the SVG, chooses the artwork as a user
 * would, loads the plug-ins and passes the label script to the plug-in's child through an
 * environment variable. It then runs the menu command with standard output captured and finds the
 * new label envelope. finishJob prepares that label for print, writes the output and the mockup,
 * and emits the JSON lines, adding Easel's own line last when something asked for is not written.
 */
#include "batch.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>

#include "batch_answer.h"
#include "diameter_limits.h"
#include "document.h"
#include "easel_host.h"
#include "label_print.h"
#include "plugin_loader.h"
#include "print_length.h"
#include "print_steps.h"
#include "registry_stand_in.h"
#include "release_step.h"
#include "renderer.h"
#include "sheet_step.h"
#include "stdout_capture.h"
#include "svg.h"
#include "units.h"

namespace easel {

namespace {

// Looked up verbatim among the menu items the plug-ins add; the chosen one decides both the check
// for an offered command and the command that runs.
constexpr char kFromSelection[] = "Make From Selection...";
constexpr char kFromArtboard[] = "Make From Selected Artboard...";

// A diameter as the label script takes it: a plain decimal number and an optional unit.
// Anything else is refused here, because the value becomes part of the script.
std::optional<QString> checkedLength(const QString& text) {
    // Group 1 accepts "12", "12.", "12.5" or ".5" and group 2 an optional unit; the result drops
    // the blanks and lowercases the unit, so " 3.5 IN " becomes "3.5in", while signs, exponents
    // and other units are refused.
    static const QRegularExpression length(R"(^\s*((?:\d+(?:\.\d*)?|\.\d+))\s*(mm|cm|in|pt)?\s*$)",
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = length.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1) + m.captured(2).toLower();
}

// Whether a length checkedLength let through lies within the diameters every entry accepts.
// A length without a unit is in the document's ruler unit, which the companion applies and
// judges; here it is only held to more than 0 and to the limit in the largest ruler unit.
bool usableDiameter(const QString& length) {
    const std::optional<print::Length> l = print::parseLength(length);
    if (!l)
        return false;
    // Q, the smallest ruler unit.
    const double pointsPerQ = plugin::units::rulerUnit(plugin::units::kQ)->pointsPerUnit;
    // A value without a unit is converted as Q for the check; a value with a unit is converted to
    // points from its own unit.
    return fxpipe::isUsableDiameter(l->unit.isEmpty() ? l->value * pointsPerQ
                                                      : l->points(plugin::host::RulerUnit::Points));
}

// A diameter for the label script of a job on `document`. The host interface has no CSS
// pixel, so a pixel document is told to the plug-in in points (EaselHost); a diameter typed
// without a unit is in the document's unit and goes to the companion in points too.
QString scriptDiameter(const QString& typed, const Document& document) {
    const std::optional<print::Length> l = print::parseLength(typed);
    // Only a unitless diameter on a pixel document is rewritten: its pixels are converted to
    // points, printed with nine decimals and given "pt"; every other text, including an empty one,
    // passes through unchanged.
    if (!l || !l->unit.isEmpty() || document.rulerUnits() != plugin::host::RulerUnit::Pixels)
        return typed;
    return QString::number(l->points(document.rulerUnits()), 'f', 9) + "pt";
}

// Whether two names lead to one file: the same name, another path to it, or a link (symbolic
// or hard). A file that does not exist is nobody's twin.
bool sameFile(const QString& a, const QString& b) {
    std::error_code error;
    // equivalent reports an error when either path does not exist; that case and an empty b both
    // give false.
    return !b.isEmpty() &&
           std::filesystem::equivalent(QFile::encodeName(a).toStdString(),
                                       QFile::encodeName(b).toStdString(), error) &&
           !error;
}

// Sets an environment variable for the plug-in's child and puts the old value back when done.
class ScopedEnvironment {
public:
    // had_ is taken from qEnvironmentVariableIsSet rather than from the value, so a variable that
    // was set but empty is put back as set, not removed.
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name_, value);
    }
    ~ScopedEnvironment() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // The name is kept as a pointer, not copied, so it must outlive the object; the one use passes
    // a string literal.
    const char* name_;
    bool had_;
    QByteArray old_;
};

// The help without the paragraphs that options in files of their own say (%1: cup sizes,
// %2: sheets).
QString usageTemplate() {
    // clang-format off
    return QStringLiteral(
        // One line a form, each starting with the program's name: help2man makes the manual's
        // synopsis of them (packaging/CMakeLists.txt).
        "Usage: easel --batch INPUT.svg (--select NAME ... | --artboard [N]) -o FILE [OPTION]...\n"
        "  or:  easel --batch INPUT.svg --select NAME ... --release -o FILE.svg\n"
        "  or:  easel --template --top LENGTH --bottom LENGTH --height LENGTH -o FILE [OPTION]...\n"
        "  or:  easel [FILE.svg]\n"
        "  or:  easel --help | --version | --list-cups\n"
        "\n"
        "Easel is the stand-in host editor for the Tessaly plug-in. With --batch it needs no\n"
        "display: it opens INPUT.svg, loads the plug-ins of the Plug-ins folder beside it,\n"
        "chooses the artwork, runs the plug-in's label job with the Tessaly application playing\n"
        "the user, and writes the result.\n"
        "\n"
        "  --select NAME    select the art named NAME (its inkscape:label, else its id) and run\n"
        "                   \"Make From Selection...\"; repeat it to select more art\n"
        "  --artboard [N]   make artboard N active (1 is the first; without N the document's\n"
        "                   active one) and run \"Make From Selected Artboard...\"\n"
        "  --top LENGTH     the container's top diameter: a number with mm, cm, in or pt, or\n"
        "                   without a unit in the document's ruler unit; left out, the\n"
        "                   application's starting value\n"
        "  --bottom LENGTH  the container's bottom diameter, likewise\n"
        "  --align EDGE     the edge the label's width is fitted to: top (default), middle or\n"
        "                   bottom\n"
        "  --cancel         cancel the job instead of committing it; the document is written\n"
        "                   as it was and the exit code is 1\n"
        "  --again          bend the chosen art even when it already holds a bent label (which\n"
        "                   is otherwise refused, so that nothing is bent twice by mistake)\n"
        "  --any-font       draw text whose font is not installed with another font (without\n"
        "                   it such a file is refused: a print with the wrong font is waste)\n"
        "  --output FILE    where the result goes, by its extension: .svg (the document),\n"
        "                   .png or .pdf (a picture of the active artboard, grown where the\n"
        "                   bent label reaches beyond it)\n"
        "  --in-place       let --output be the input file itself (through any path or link),\n"
        "                   which is otherwise refused so that the drawing is not lost\n"
        "  --release        give back the flat art of the bent labels that the art named by\n"
        "                   --select is or holds, instead of running a job: each envelope\n"
        "                   goes with its mesh and any bleed clipping (exit code 3 when the\n"
        "                   chosen art holds no envelope)\n"
        "  --dpi N          the resolution of a PNG in dots per inch (default 72)\n"
        "  --background COLOR\n"
        "                   the ground of a PNG (a name or #rrggbb); without it a PNG is\n"
        "                   transparent wherever nothing is painted\n"
        "  --mockup FILE.png  also write a picture of the label wrapped on its container\n"
        "                   (the job's cone), on a transparent background\n"
        "  --mockup-view front|back|left|right\n"
        "                   where the viewer stands: front faces the label's centre, back its\n"
        "                   seam (default front)\n"
        "  --mockup-turntable N\n"
        "                   N views round the container side by side, from that view on\n"
        "                   (1 to 360)\n"
        "  --mockup-projection perspective|orthographic  (default perspective)\n"
        "  --mockup-size WxH  pixels of one view, 16 to 8192 a side (default 800x800); the\n"
        "                   container fills it less a 5% margin\n"
        "  --mockup-elevation DEGREES\n"
        "                   how far the viewer looks down onto the container, -80 to 80\n"
        "                   (default 15)\n"
        "\n"
        "Ready to print and cut (a committed job always says its sector's dimensions):\n"
        "  --cut-line       add a layer \"CutContour\" with the sector's outline as one closed\n"
        "                   path, a 0.25 pt hairline in 100% magenta (in a PDF, the overprinting\n"
        "                   spot colour CutContour)\n"
        "  --bleed LENGTH   let the art beyond the label's edges show this far all round, and\n"
        "                   clip it there\n"
        "  --strict         refuse a label with any warning (exit code 1, nothing written)\n"
        "                   instead of warning: it overlaps itself, a picture prints below\n"
        "                   300 ppi, or the art stops short of the bleed\n"
        "  --preflight REPORT.json\n"
        "                   write the warnings as JSON\n"
        "  --color rgb|cmyk the colour of a PDF: rgb (default) as drawn, for sublimation and\n"
        "                   digital printers; cmyk converts every colour and picture through\n"
        "                   the CMYK profile and embeds it as the output intent (#000000\n"
        "                   becomes black ink alone)\n"
        "  --icc FILE       the press's CMYK output profile (default: Ghostscript's\n"
        "                   default_cmyk.icc); implies --color cmyk\n"
        "  --pdfx           write PDF/X-4 (implies --color cmyk; refused with --color rgb)\n"
        ) + seamHelpText() + QStringLiteral(
        "\n%2\n"
        "--template writes an empty artboard that a job on the same cup bends to fit it\n"
        "exactly: as high as the cup's side and as wide as the fitted circumference.\n"
        "  --height LENGTH  the cup's height, measured straight up beside it\n"
        "  --gap LENGTH     leave this much of the circumference bare at the seam\n"
        "  --bleed LENGTH   add bleed guides this far outside the artboard\n"
        "Lengths without a unit are in the document's unit (for --template, the unit of\n"
        "--height).\n"
        "\n"
        "%1"
        "\n"
        "Standard output carries JSON lines only; messages go to standard error. After a job\n"
        "come the sector's dimensions (when a label was made), then the application's last\n"
        "answer. When Easel then writes nothing, or not all it was asked to (exit codes 1 and 5\n"
        "after a committed job, 5 otherwise), its own line ends the output:\n"
        "{\"written\":false,\"exit\":CODE,\"output\":FILE,\"error\":WHY}, the answer staying on\n"
        "the line above it.\n"
        "\n"
        "Exit codes: 0 the label was made and written; 1 the job was cancelled or refused, or\n"
        "--strict refused a label with warnings; 2 bad arguments (also --output naming the\n"
        "input without --in-place); 3 the input cannot be read, lacks the named art or\n"
        "artboard, already holds a bent label (without --again) or asks for a font that is not\n"
        "installed (without --any-font); 4 no plug-in or menu command; 5 the output cannot be\n"
        "written; 6 no cone with these diameters can be made from the artwork (its radii\n"
        "differ by more than the label is high: the figures and what would work go to\n"
        "standard error). Whatever the input holds that Easel keeps but cannot fully handle\n"
        "is named in a line \"easel: warning: ...\" on standard error.\n"
        "\n"
        "EASEL_MAJOR_VERSION plays another release of the host (default 25, the 2021 release).\n"
        "Without --batch, 'easel [FILE.svg]' opens Easel's window with the drawing.\n");
    // clang-format on
}

}  // namespace

// %1 takes the cup options' help and %2 the sheet options'; the seam help is already joined in by
// usageTemplate.
QString usageText() {
    return usageTemplate().arg(cupHelpText(), sheetHelpText());
}

// Parses all arguments in one pass, then checks them mode by mode: help, then the cup list, then
// template, then window mode without --batch, and finally batch. *parsed is written only on
// success; a failure sets *error and returns false.
bool parseArguments(const QStringList& arguments, EaselArguments* parsed, QString* error) {
    EaselArguments result;
    BatchOptions& b = result.batch;
    bool batch = false, help = false, dpiGiven = false, makeTemplate = false;
    QStringList positional;
    auto fail = [&](const QString& why) {
        *error = why;
        return false;
    };

    for (int k = 0; k < arguments.size(); ++k) {
        QString arg = arguments[k];
        QString inlineValue;
        bool hasInline = false;
        // Only long options split at the first '=': "--top=80mm" gives arg "--top" and value
        // "80mm", while "-o=x" stays whole and ends as an unknown option.
        if (arg.startsWith(QLatin1String("--")) && arg.contains('=')) {
            inlineValue = arg.mid(arg.indexOf('=') + 1);
            arg = arg.left(arg.indexOf('='));
            hasInline = true;
        }
        // The option's value: after '=' or the next argument.
        auto value = [&](QString* out) {
            if (hasInline) {
                *out = inlineValue;
                return true;
            }
            if (k + 1 >= arguments.size())
                return false;
            *out = arguments[++k];
            return true;
        };
        // A flag given with '=' (such as "--cancel=yes") skips its branch and ends as an unknown
        // option unless the seam, mockup, cup or sheet checks claim the name.
        auto flag = [&]() { return !hasInline; };

        if (arg == QLatin1String("--batch") && flag()) {
            batch = true;
        } else if ((arg == QLatin1String("--help") || arg == QLatin1String("-h")) && flag()) {
            help = true;
        } else if (arg == QLatin1String("--cancel") && flag()) {
            b.cancel = true;
        } else if (arg == QLatin1String("--template") && flag()) {
            makeTemplate = true;
        } else if (arg == QLatin1String("--cut-line") && flag()) {
            b.cutLine = true;
        } else if (arg == QLatin1String("--strict") && flag()) {
            b.strict = true;
        } else if (arg == QLatin1String("--in-place") && flag()) {
            b.inPlace = true;
        } else if (arg == QLatin1String("--background")) {
            // A missing value leaves background empty, which isValidColor refuses too, so both
            // cases give this one message.
            if (!value(&b.background) || !QColor::isValidColor(b.background))
                return fail(QString("--background takes a colour such as white or #fdf6e3, "
                                    "not '%1'")
                                .arg(b.background));
        } else if (arg == QLatin1String("--bleed") || arg == QLatin1String("--gap") ||
                   arg == QLatin1String("--height")) {
            QString text, why;
            if (!value(&text))
                return fail(arg + " needs a length, e.g. 3mm");
            // checkPrintLength fills why; the chained conditional then stores the trimmed text in
            // bleed, gap or height.
            if (!checkPrintLength(arg, text, &why))
                return fail(why);
            (arg == QLatin1String("--bleed") ? b.bleed
             : arg == QLatin1String("--gap") ? b.gap
                                             : b.height) = text.trimmed();
        } else if (arg == QLatin1String("--preflight")) {
            if (!value(&b.preflight) || b.preflight.isEmpty())
                return fail("--preflight needs the name of a JSON file for the report");
            // Only the suffix is checked, case-insensitively, so "report.JSON" is accepted.
            if (QFileInfo(b.preflight).suffix().toLower() != QLatin1String("json"))
                return fail(QString("--preflight writes JSON: its file must end in .json, not %1")
                                .arg(b.preflight));
        } else if (arg == QLatin1String("--pdfx") && flag()) {
            b.pdfx = true;
        } else if (arg == QLatin1String("--color")) {
            if (!value(&b.color) ||
                (b.color != QLatin1String("rgb") && b.color != QLatin1String("cmyk")))
                return fail(QString("--color takes rgb or cmyk, not '%1'").arg(b.color));
        } else if (arg == QLatin1String("--icc")) {
            if (!value(&b.icc) || b.icc.isEmpty())
                return fail("--icc needs the CMYK output profile's file (.icc)");
        } else if (arg == QLatin1String("--again") && flag()) {
            b.again = true;
        } else if (arg == QLatin1String("--any-font") && flag()) {
            b.anyFont = true;
        } else if (arg == QLatin1String("--release") && flag()) {
            b.release = true;
        } else if (arg == QLatin1String("--select")) {
            QString name;
            if (!value(&name) || name.isEmpty())
                return fail("--select needs the name of the art to select");
            b.select << name;
        } else if (arg == QLatin1String("--artboard")) {
            // A second --artboard is refused even when neither occurrence gives a number.
            if (b.artboard)
                return fail("--artboard is given twice");
            b.artboard = true;
            QString number = inlineValue;
            // The number is optional: only a following argument made of digits is taken.
            static const QRegularExpression digits(R"(^\d+$)");
            // "--artboard 2" takes 2, while "--artboard in.svg" leaves in.svg as the input;
            // "--artboard=" with an empty value still goes to toInt and is refused.
            if (!hasInline && k + 1 < arguments.size() && digits.match(arguments[k + 1]).hasMatch())
                number = arguments[++k];
            if (hasInline || !number.isEmpty()) {
                bool ok = false;
                // Without a number artboardNumber keeps its default; runBatch takes a value above
                // 0 as a 1-based index and otherwise uses the document's active artboard.
                b.artboardNumber = number.toInt(&ok);
                if (!ok || b.artboardNumber < 1)
                    return fail(QString("--artboard takes an artboard number from 1, not '%1'")
                                    .arg(number));
            }
        } else if (arg == QLatin1String("--top") || arg == QLatin1String("--bottom")) {
            QString text;
            if (!value(&text))
                return fail(arg + " needs a length, e.g. 80mm");
            const std::optional<QString> length = checkedLength(text);
            if (!length)
                return fail(QString("%1 takes a length such as 80mm, 3.5in or 120 (a number "
                                    "with mm, cm, in, pt or no unit), not '%2'")
                                .arg(arg, text));
            // Checked on the normalised text, so "0mm" matches the pattern but is refused here.
            if (!usableDiameter(*length))
                return fail(QString("%1 must be greater than 0 and at most 100 m, not '%2'")
                                .arg(arg, text));
            (arg == QLatin1String("--top") ? b.top : b.bottom) = *length;
        } else if (arg == QLatin1String("--align")) {
            QString edge;
            if (!value(&edge))
                return fail("--align needs top, middle or bottom");
            // Case and surrounding blanks are forgiven here, so " Middle " is stored as "middle";
            // --color gets no such treatment.
            edge = edge.trimmed().toLower();
            if (edge != QLatin1String("top") && edge != QLatin1String("middle") &&
                edge != QLatin1String("bottom"))
                return fail(QString("--align takes top, middle or bottom, not '%1'").arg(edge));
            b.align = edge;
        } else if (arg == QLatin1String("--output") || arg == QLatin1String("-o")) {
            // Tested before the value is read, so "-o a -o b" fails on the second "-o".
            if (!b.output.isEmpty())
                return fail("--output is given twice");
            if (!value(&b.output) || b.output.isEmpty())
                return fail("--output needs a file name");
        } else if (arg == QLatin1String("--dpi")) {
            QString text;
            bool ok = false;
            if (value(&text))
                b.dpi = text.toDouble(&ok);
            if (!ok || !std::isfinite(b.dpi) || b.dpi < 1 || b.dpi > 9600)
                return fail(QString("--dpi takes a resolution from 1 to 9600, not '%1'").arg(text));
            dpiGiven = true;
        } else if (isSeamOption(arg)) {
            QString text;
            if (!value(&text))
                return fail(arg + " needs a length, e.g. 10mm");
            if (!parseSeamOption(arg, text, &b.seam, error))
                return false;
        } else if (isMockupOption(arg)) {
            QString text;
            if (!value(&text))
                return fail(QString("%1 needs a value (see 'easel --help')").arg(arg));
            if (!parseMockupOption(arg, text, &b.mockup, error))
                return false;
        } else if (isCupOption(arg)) {
            QString text;
            // Whether a cup option is a flag or takes a value depends on the option: a flag
            // refuses '=' and a valued option needs its text.
            if (cupOptionTakesValue(arg) ? !value(&text) : !flag())
                return fail(arg + (cupOptionTakesValue(arg) ? " needs cup names, such as 8oz,12oz"
                                                            : " takes no value"));
            if (!parseCupOption(arg, text, &b.cups, error))
                return false;
        } else if (isSheetOption(arg)) {
            QString text;
            if (!value(&text))
                return fail(QString("%1 needs a value (see 'easel --help')").arg(arg));
            if (!parseSheetOption(arg, text, &b.sheet, error))
                return false;
        } else if (arg.startsWith('-') && arg.size() > 1) {
            return fail(QString("unknown option '%1'").arg(arguments[k]));
        } else {
            positional << arguments[k];
        }
    }

    // Help wins over every later check, but a bad argument anywhere has already failed the loop.
    if (help) {
        result.mode = EaselArguments::Mode::Help;
        *parsed = result;
        return true;
    }
    // Runs before the modes are told apart; --list-cups then succeeds without any output file.
    if (!checkCupOptions(b, arguments.size(), makeTemplate, batch, error))
        return false;
    if (b.cups.list) {
        result.mode = EaselArguments::Mode::ListCups;
        *parsed = result;
        return true;
    }
    // The output file: named, of a kind Easel writes, and --dpi only for a PNG.
    auto outputChecked = [&](const char* what) {
        if (b.output.isEmpty())
            return fail(QString("--output is missing: where should %1 go?").arg(what));
        const std::optional<Format> format = formatOf(b.output);
        if (!format)
            return fail(QString("--output must end in .svg, .png or .pdf: %1").arg(b.output));
        // dpiGiven, not the value, tells an explicit "--dpi 72" from the default.
        if (dpiGiven && *format != Format::Png)
            return fail("--dpi applies to PNG output only");
        if (!b.background.isEmpty() && *format != Format::Png)
            return fail("--background applies to PNG output only");
        if (!checkPrintColour(b, *format, error))
            return false;
        *parsed = result;
        return true;
    };
    if (makeTemplate) {
        result.mode = EaselArguments::Mode::Template;
        if (batch || !positional.isEmpty() || !b.select.isEmpty() || b.artboard)
            return fail(
                "--template makes a new document: it takes no input, --batch, --select "
                "or --artboard");
        // Either a named cup or all three lengths; a cup given alongside some of the lengths
        // passes here.
        if (b.cups.names.isEmpty() && (b.top.isEmpty() || b.bottom.isEmpty() || b.height.isEmpty()))
            return fail("--template needs the cup's --top, --bottom and --height, or --cup NAME");
        if (!b.mockup.file.isEmpty())
            return fail("--mockup pictures a job's label: it belongs to --batch");
        if (!b.preflight.isEmpty())
            return fail("--preflight checks a job's label: it belongs to --batch");
        if (!b.sheet.size.isEmpty() || !b.sheet.firstOption.isEmpty())
            return fail("--sheet lays out a job's label: it belongs to --batch");
        return outputChecked("the template");
    }
    // Reached only without --template; when both --height and --gap are given, the message names
    // --height.
    if (!b.height.isEmpty() || !b.gap.isEmpty())
        return fail(
            QString("%1 belongs to --template").arg(b.height.isEmpty() ? "--gap" : "--height"));
    // Without --batch every positional argument is a file for the window, and batch options given
    // with them are not checked.
    if (!batch) {
        result.mode = EaselArguments::Mode::Window;
        result.files = positional;
        *parsed = result;
        return true;
    }

    result.mode = EaselArguments::Mode::Batch;
    if (positional.size() != 1)
        return fail(positional.isEmpty() ? "--batch needs one input SVG file"
                                         : QString("--batch takes one input file, not %1: %2")
                                               .arg(positional.size())
                                               .arg(positional.join(' ')));
    b.input = positional.front();
    // The two sides are equal exactly when both or neither are given: neither asks for a choice,
    // both asks for just one.
    if (b.select.isEmpty() == !b.artboard)
        return fail(b.artboard ? "choose either --select or --artboard, not both"
                               : "choose the artwork: --select NAME or --artboard [N]");
    if (b.release && !checkReleaseOptions(b, error))
        return false;
    if (!checkMockupOptions(b.mockup, error) || !checkSheetOptions(b.sheet, b.release, error))
        return false;
    // Compared by absolute path only; links between the two are not looked at here, unlike the
    // input check below.
    if (!b.mockup.file.isEmpty() &&
        QFileInfo(b.mockup.file).absoluteFilePath() == QFileInfo(b.output).absoluteFilePath())
        return fail("--mockup and --output name the same file");
    if (!b.inPlace && sameFile(b.input, b.output))
        return fail(QString("--output %1 is the input file itself; give --in-place to replace it")
                        .arg(b.output));
    return outputChecked("the result");
}

// Steps keep this order, each only when given: top "80mm" with align "middle" and no cancel give
// "top=80mm; align=middle; commit".
QString labelScript(const BatchOptions& options) {
    QStringList steps;
    if (!options.top.isEmpty())
        steps << "top=" + options.top;
    if (!options.bottom.isEmpty())
        steps << "bottom=" + options.bottom;
    if (!options.align.isEmpty())
        steps << "align=" + options.align;
    steps << (options.cancel ? "cancel" : "commit");
    return steps.join("; ");
}

// The document as a picture of one page shows it: art that lies wholly off the page (on a
// neighbouring artboard) is hidden, so that a picture grown to take in a bent label shows no
// strip of the page beside it. The label itself always shows, with whatever group holds it.
Document pageOnly(const Document& document, const Rect& page, ArtId label) {
    // Works on a copy of the state, so hiding art leaves the caller's document as it was.
    Document copy(document.state());
    // The label's top-level art is skipped below and so stays as it is, together with the group
    // that holds the label.
    const ArtId shown = print::topLevelArt(document, label);
    for (const Layer& layer : document.layers()) {
        const Art* group = document.art(layer.group);
        if (!group)
            continue;
        for (ArtId m : group->members) {
            if (m == shown)
                continue;
            bool empty = true;
            const Rect b = paintedBounds(document, m, &empty);
            // Touching the page's edge is not being on it: neighbouring pages share edges.
            const bool onPage =
                !empty && b.x0 < page.x1 && page.x0 < b.x1 && b.y0 < page.y1 && page.y0 < b.y1;
            if (!onPage)
                copy.art(m)->hidden = true;
        }
    }
    return copy;
}

namespace {

// After the plug-in's job: prepares a committed label for print, writes the output and the
// JSON lines of standard output (what the job wrote there, `captured`), and returns the exit
// code.
int finishJob(Document& document, ArtId label, const BatchOptions& options,
              const QByteArray& captured, QTextStream& err) {
    auto say = [&](const QString& line) { err << "easel: " << line << Qt::endl; };
    QString error;
    const bool committed = label != kNoArt;
    // Standard output carries JSON lines only: anything else the job's programs wrote there
    // goes to standard error.
    const JobOutput job = sortJobOutput(captured, err);
    QByteArray json = job.json;
    // Easel's own last line when it writes nothing or not all it was asked to, so that the
    // companion's "committed" never stands last for a result that is not there.
    auto end = [&](int code, const QString& why, const QString& file = QString()) {
        // The not-written line is added after a committed job for any other code, and for an
        // output failure even without a commit; a cancelled job ending with kExitNotCommitted gets
        // none.
        if (code != kExitCommitted && (committed || code == kExitOutput))
            json += notWrittenLine(code, file.isEmpty() ? options.output : file, why);
        std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
        std::fflush(stdout);
        return code;
    };
    Rect labelExtent;
    std::optional<PrintBoxes> boxes;
    // A picture's paths are bent once: measured for its size, then drawn as measured.
    BentOutlines outlines(bendTolerance(
        *formatOf(options.output) == Format::Pdf ? kPdfResolution / 72.0 : options.dpi / 72));
    if (committed) {
        QByteArray dimensions;
        int refusal = kExitNotCommitted;
        const std::optional<Rect> ready = prepareForPrint(document, label, options, say,
                                                          &dimensions, &boxes, &refusal, &outlines);
        if (!dimensions.isEmpty()) {
            // Just above the answer, the last line.
            const int last = json.lastIndexOf('\n', json.size() - 2) + 1;
            json.insert(last, dimensions + '\n');
        }
        // refusal tells which check refused: kExitUsage for --overlap or --glue-flap, any other
        // value for --strict.
        if (!ready)
            return end(refusal,
                       refusal == kExitUsage
                           ? QStringLiteral("--overlap or --glue-flap refused for this label")
                           : QStringLiteral("--strict refuses a label with warnings"));
        labelExtent = *ready;
    }
    if (!committed && !options.cancel) {
        // Neither committed nor cancelled means the job failed; a steep-cone answer is explained
        // first and gets its own exit code.
        if (explainSteepCone(job.answer, document.rulerUnits(), say)) {
            say("no label was made; nothing written");
            return end(kExitCone, QString());
        }
        say("the label job was not committed (the cone was refused or the job failed); "
            "nothing written");
        return end(kExitNotCommitted, QString());
    }

    // A label bent onto a cone reaches beyond the rectangle it was made from (in artboard mode,
    // the artboard itself): the picture takes in all of it that shows.
    // SVG keeps the whole document and grows its page by itself; only pictures need the area.
    const Format format = *formatOf(options.output);
    const bool sheet = committed && !options.sheet.size.isEmpty();
    // With --sheet the sheet writer makes the output and the ordinary writer is skipped; any
    // non-zero code from it ends the job.
    if (int code = sheet ? writeSheet(document, label, options, say, &json, &error) : 0; code)
        return end(code, error);
    const Rect page = outputArea(document);
    Rect area = page;
    // Only a label with positive width grows the area beyond the page.
    if (committed && labelExtent.width() > 0) {
        bool none = false;
        unite(area, none, labelExtent);
    }
    // SVG gets the whole document; PNG and PDF get the page-only copy with the print boxes, the
    // colour and the outlines measured above.
    const bool written =
        sheet ||
        (format == Format::Svg ? writeOutput(document, format, options.output, area, options.dpi,
                                             options.background, &error)
                               : writeOutput(pageOnly(document, page, label), format,
                                             options.output, area, options.dpi, options.background,
                                             &error, boxes, printColour(options), &outlines));
    if (!written) {
        say(error);
        return end(kExitOutput, error);
    }
    // A cancelled job still writes the unchanged document, yet exits with kExitNotCommitted.
    if (!committed) {
        say(QString("the label job was cancelled; wrote the document unchanged to %1")
                .arg(options.output));
        if (!options.mockup.file.isEmpty())
            say(QString("no label was made, so %1 was not written").arg(options.mockup.file));
        return end(kExitNotCommitted, QString());
    }
    say(QString("wrote %1").arg(options.output));
    if (!options.mockup.file.isEmpty()) {
        // The main output is already on disk when the mockup fails; the exit is kExitOutput and
        // the not-written line names the mockup file.
        if (!writeMockupFile(document, label, options.mockup, &error)) {
            say(error);
            return end(kExitOutput, error, options.mockup.file);
        }
        say(QString("wrote %1").arg(options.mockup.file));
    }
    return end(kExitCommitted, QString());
}

}  // namespace

// Steps run in a fixed order: read, font check, choose the art, refuse re-bending, load plug-ins,
// run the command under capture, then finishJob. Every return before the command gives its exit
// code without writing anything to standard output.
int runBatch(const BatchOptions& options, const QString& pluginsFolder, QTextStream& err) {
    auto say = [&](const QString& line) { err << "easel: " << line << Qt::endl; };

    Document document;
    QString error;
    QStringList warnings, missingFonts;
    if (!readSvgFile(options.input, &document, &error, &warnings, &missingFonts)) {
        say(error);
        return kExitInput;
    }
    // Missing fonts refuse the file unless --any-font is given; two fonts give "the fonts "A", "B"
    // are not installed; install them".
    if (!missingFonts.isEmpty() && !options.anyFont) {
        say(QString("%1: the font%2 %3 %4 not installed; install %5, or run with --any-font to "
                    "draw the text with another font")
                .arg(options.input, missingFonts.size() > 1 ? "s" : "",
                     "\"" + missingFonts.join("\", \"") + "\"",
                     missingFonts.size() > 1 ? "are" : "is",
                     missingFonts.size() > 1 ? "them" : "it"));
        return kExitInput;
    }
    // Reading warnings are only shown; they never change the exit code.
    for (const QString& w : warnings)
        say("warning: " + w);

    // The artwork, as a user would choose it before the command.
    if (options.artboard) {
        const int count = static_cast<int>(document.artboards().size());
        if (count == 0) {
            say(QString("%1 has no artboard").arg(options.input));
            return kExitInput;
        }
        // artboardNumber is 1-based: "--artboard 3" on a two-artboard document gives "has 2
        // artboards, not 3".
        if (options.artboardNumber > count) {
            say(QString("%1 has %2 artboard%3, not %4")
                    .arg(options.input)
                    .arg(count)
                    .arg(count == 1 ? "" : "s")
                    .arg(options.artboardNumber));
            return kExitInput;
        }
        // Without a number the document's active artboard stays, unless its index is out of range,
        // in which case the first is used.
        if (options.artboardNumber > 0)
            document.setActiveArtboard(options.artboardNumber - 1);
        else if (document.activeArtboard() < 0 || document.activeArtboard() >= count)
            document.setActiveArtboard(0);
    } else {
        document.deselectAll();
        // Layer groups are never selected by name, so a layer that shares a name with the art does
        // not select the whole layer.
        std::set<ArtId> layerGroups;
        for (const Layer& l : document.layers())
            layerGroups.insert(l.group);
        for (const QString& name : options.select) {
            bool found = false;
            // Every art with the name is selected, not just the first; a name with no match stops
            // the run with kExitInput.
            for (const auto& [id, art] : document.state().arts) {
                if (art.name == name && !layerGroups.count(id)) {
                    document.art(id)->selected = true;
                    found = true;
                }
            }
            if (!found) {
                say(QString("%1 has no art named '%2'").arg(options.input, name));
                return kExitInput;
            }
        }
    }

    // A label already bent onto a cone is not bent a second time unless asked for.
    if (!options.again) {
        bool bent = false;
        // In selection mode board stays an empty Rect and goes unused.
        const Rect board = options.artboard && document.activeArtboard() >= 0
                               ? document.artboards()[document.activeArtboard()].bounds.normalised()
                               : Rect{};
        for (ArtId id : print::labelEnvelopes(document)) {
            bool chosen = false;
            if (options.artboard) {
                bool empty = true;
                const Rect b = document.bounds(id, &empty);
                const Layer* layer = document.layerOf(id);
                // In artboard mode an envelope counts when its layer and the art itself are
                // visible and its bounds overlap the board, edges excluded; in selection mode it
                // counts when it or any ancestor is selected.
                chosen = !empty && layer && layer->visible && !document.art(id)->hidden &&
                         b.x0 < board.x1 && board.x0 < b.x1 && b.y0 < board.y1 && board.y0 < b.y1;
            } else {
                for (ArtId a = id; a != kNoArt && !chosen; a = document.art(a)->parent)
                    chosen = document.art(a)->selected;
            }
            bent = bent || chosen;
        }
        if (bent) {
            say(QString("%1: the chosen art already holds a bent label (the envelope \"%2\"); "
                        "it is not bent twice: release the envelope first, or run with --again "
                        "to bend it once more")
                    .arg(options.input, QStringLiteral("Tessaly")));
            return kExitInput;
        }
    }

    EaselHost host;
    host.setDocument(&document);
    host.setMajorVersion(majorVersionSetting());
    host.setAlertHandler([&](plugin::host::AlertIcon, const QString& caption, const QString& text) {
        say(caption + ": " + text);
    });
    PluginLoader loader(host, [&](const QString& line) { say(line); });
    // loadFolder's result is the number of plug-ins loaded; zero ends the run before any menu is
    // looked at.
    if (loader.loadFolder(pluginsFolder) == 0) {
        say(QString("no plug-in loaded from %1").arg(QDir::toNativeSeparators(pluginsFolder)));
        return kExitNoPlugin;
    }
    const QString command = options.artboard ? kFromArtboard : kFromSelection;
    // The command must appear among some plug-in's menu items before it is run.
    bool offered = false;
    for (const EaselHost::MenuItem& item : host.menuItems())
        offered = offered || item.text == command;
    if (!offered) {
        say(QString("no plug-in offers the menu command \"%1\"").arg(command));
        return kExitNoPlugin;
    }

    // The envelopes that already exist; one that appears only after the command is taken as the
    // job's label.
    const std::set<ArtId> before = print::labelEnvelopes(document);
    bool ran = false;
    // The companion's answer must stay the last line of standard output, below the
    // dimensions, which are known only once the job is over.
    StdoutCapture capture;
    {
        // The companion is the plug-in's child and inherits the script from here.
        BatchOptions job = options;
        // Only the copy's diameters are rewritten for the script; finishJob still gets the options
        // as typed.
        job.top = scriptDiameter(options.top, document);
        job.bottom = scriptDiameter(options.bottom, document);
        // The variable exists only for the command's duration: leaving the block restores the old
        // value before the plug-ins shut down.
        const ScopedEnvironment script("TESSALY_SCRIPT", labelScript(job).toUtf8());
        // Flushes the messages written so far before the plug-in runs.
        err.flush();
        ran = loader.runMenuCommand(command);
    }
    loader.shutDown();
    if (!ran) {
        // A command that did not run still passes its captured JSON lines on, without Easel's
        // not-written line.
        const JobOutput job = sortJobOutput(capture.finish(), err);
        std::fwrite(job.json.constData(), 1, static_cast<size_t>(job.json.size()), stdout);
        say(QString("the menu command \"%1\" is not available for this artwork").arg(command));
        return kExitNoPlugin;
    }

    ArtId label = kNoArt;
    // When several envelopes are new, the last in iteration order wins; none new leaves kNoArt,
    // which finishJob treats as not committed.
    for (ArtId id : print::labelEnvelopes(document)) {
        if (!before.count(id))
            label = id;
    }
    return finishJob(document, label, options, capture.finish(), err);
}

// Dispatches on the parsed mode; a usage error exits with kExitUsage before any Qt application
// exists.
int easelMain(int argc, char** argv, WindowMain window) {
    QStringList arguments;
    // argv[0] is skipped, and each argument is decoded from the local 8-bit encoding.
    for (int k = 1; k < argc; ++k)
        arguments << QString::fromLocal8Bit(argv[k]);
    QTextStream err(stderr);
    QTextStream out(stdout);

    EaselArguments parsed;
    QString error;
    if (!parseArguments(arguments, &parsed, &error)) {
        err << "easel: " << error << Qt::endl << "Run 'easel --help' for usage." << Qt::endl;
        return kExitUsage;
    }
    if (parsed.mode == EaselArguments::Mode::Help) {
        out << usageText() << Qt::flush;
        return kExitCommitted;
    }
    if (parsed.mode == EaselArguments::Mode::Template) {
        // A QT_QPA_PLATFORM set by the caller is kept; otherwise templates use the minimal
        // platform, so no display is needed.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "minimal");
        QGuiApplication app(argc, argv);
        if (!parsed.batch.cups.names.isEmpty())
            return runCupTemplates(easelCupLibrary(), parsed.batch, err);
        return runTemplate(parsed.batch, err);
    }
    if (parsed.mode == EaselArguments::Mode::ListCups) {
        // The cup list needs no GUI, so a QCoreApplication is enough.
        QCoreApplication app(argc, argv);
        return listCups(easelCupLibrary(), out, err);
    }
    if (parsed.mode == EaselArguments::Mode::Window) {
        // window is null in a build without a window, which then refuses this mode.
        if (window != nullptr)
            return window(argc, argv, parsed.files);
        err << "easel: this build has no window; run a job with --batch (see 'easel --help')"
            << Qt::endl;
        return kExitUsage;
    }

    // Batch mode shows nothing, so it must not need a display at all.
    // Text needs the system's fonts, which the minimal platform only loads when asked.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "minimal:enable_fonts");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Easel"));
    // Easel plays an installed editor: Tessaly's installer finds it through its uninstall
    // entry, as it finds the real editor on Windows.
    if (!registerEasel(QCoreApplication::applicationDirPath(), majorVersionSetting()))
        err << "easel: could not register in " << registryStandInFile() << Qt::endl;
    const QString plugins = QDir(QCoreApplication::applicationDirPath()).filePath("Plug-ins");
    // A named cup fills in the options before the job runs; a failure exits with kExitUsage.
    if (!parsed.batch.cups.names.isEmpty() && !applyCup(easelCupLibrary(), &parsed.batch, err))
        return kExitUsage;
    // --release gives back flat art without loading any plug-in.
    if (parsed.batch.release)
        return runRelease(parsed.batch, err);
    return runBatch(parsed.batch, plugins, err);
}

}  // namespace easel
