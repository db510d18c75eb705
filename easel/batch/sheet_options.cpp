/*
 * Parses and checks the sheet-layout options --sheet, --copies, --spacing and --marks into
 * SheetOptions. parseSheetOption takes one option at a time, turning a sheet name or a WxH size
 * into points through parseSheetSize. It also records the first option other than --sheet, so that
 * checkSheetOptions can refuse it when --sheet is missing, or refuse --sheet alongside --release.
 * Spacing stays as typed text until sheetSpacing converts it in the document's ruler units, with a
 * default of 3 mm.
 */
#include "sheet_options.h"

#include <QRegularExpression>

#include <cmath>

#include "print_length.h"

namespace easel {

namespace {

// Points per millimetre, at 72 points and 25.4 mm to the inch: 210 mm is about 595.3 points.
constexpr double kMm = 72 / 25.4;
constexpr double kInch = 72;
// The spacing ceiling of 100 mm, about 283.5 points.
constexpr double kMostSpacing = 100 * kMm;
// The most copies --copies accepts; 0 is kept for fill.
constexpr int kMostCopies = 10000;

// In every entry below, width is the shorter side and height the longer, the same portrait order
// parseSheetSize gives a typed size.
struct NamedSheet {
    const char* name;
    double width, height;  // points
};

// Names match in any case, and the returned name is spelled as in this table, so "a4" comes back
// as "A4".
const NamedSheet kNamedSheets[] = {
    {"A4", 210 * kMm, 297 * kMm},        {"A3", 297 * kMm, 420 * kMm},
    {"SRA3", 320 * kMm, 450 * kMm},      {"Letter", 8.5 * kInch, 11 * kInch},
    {"Tabloid", 11 * kInch, 17 * kInch}, {"12x18in", 12 * kInch, 18 * kInch},
    {"13x19in", 13 * kInch, 19 * kInch},
};

// Expects a lowercased unit that the size pattern has already limited to mm, cm, in or pt;
// anything else counts as points.
double pointsPer(const QString& unit) {
    if (unit == QLatin1String("mm"))
        return kMm;
    if (unit == QLatin1String("cm"))
        return 10 * kMm;
    if (unit == QLatin1String("in"))
        return kInch;
    return 1;  // pt
}

}  // namespace

std::optional<SheetSize> parseSheetSize(const QString& text) {
    const QString t = text.trimmed();
    for (const NamedSheet& s : kNamedSheets)
        if (t.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return SheetSize{QString::fromLatin1(s.name), s.width, s.height};
    // W x H with one unit after both or one after each: 300x450mm, 12in x 18in.
    static const QRegularExpression size(
        R"(^(\d{1,6}(?:\.\d{1,6})?)\s*(mm|cm|in|pt)?\s*[x×]\s*(\d{1,6}(?:\.\d{1,6})?)\s*(mm|cm|in|pt)$)",
        QRegularExpression::CaseInsensitiveOption);
    // Numbers have at most six digits before and after the point; the second unit is required, the
    // first optional, and the sides may be split by "x" or "×".
    const QRegularExpressionMatch m = size.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const QString secondUnit = m.captured(4).toLower();
    // A single unit applies to both sides: "300x450mm" gives 300 mm by 450 mm, about 850.4 by
    // 1275.6 points.
    const QString firstUnit = m.captured(2).isEmpty() ? secondUnit : m.captured(2).toLower();
    const double a = m.captured(1).toDouble() * pointsPer(firstUnit);
    const double b = m.captured(3).toDouble() * pointsPer(secondUnit);
    // Sorting makes the size portrait whatever order was typed, so "450x300mm" gives the same
    // sheet as "300x450mm".
    const double shorter = std::min(a, b), longer = std::max(a, b);
    // Each side must be between 20 mm (about 56.7 points) and 5000 mm; the negated form refuses
    // NaN as well.
    if (!(shorter >= 20 * kMm) || !(longer <= 5000 * kMm))
        return std::nullopt;
    // The name keeps the typed order and numbers: "12in x 18in" becomes "12 x 18 in", while mixed
    // units give e.g. "12 in x 450 mm".
    const QString name =
        firstUnit == secondUnit
            ? QString("%1 x %2 %3").arg(m.captured(1), m.captured(3), secondUnit)
            : QString("%1 %2 x %3 %4").arg(m.captured(1), firstUnit, m.captured(3), secondUnit);
    return SheetSize{name, shorter, longer};
}

bool isSheetOption(const QString& option) {
    return option == QLatin1String("--sheet") || option == QLatin1String("--copies") ||
           option == QLatin1String("--spacing") || option == QLatin1String("--marks");
}

bool parseSheetOption(const QString& option, const QString& value, SheetOptions* options,
                      QString* error) {
    // Only the first of --copies, --spacing or --marks is kept, for the message checkSheetOptions
    // gives when --sheet is missing.
    if (option != QLatin1String("--sheet") && options->firstOption.isEmpty())
        options->firstOption = option;
    if (option == QLatin1String("--sheet")) {
        const std::optional<SheetSize> size = parseSheetSize(value);
        if (!size) {
            *error = QString(
                         "--sheet takes A4, A3, SRA3, Letter, Tabloid, 12x18in, 13x19in or a "
                         "size such as 300x450mm (each side 20 mm to 5 m), not '%1'")
                         .arg(value);
            return false;
        }
        // The non-empty typed text is what checkSheetOptions takes as --sheet being given; a
        // repeated --sheet overwrites both fields.
        options->size = value.trimmed();
        options->sheet = *size;
        return true;
    }
    if (option == QLatin1String("--copies")) {
        if (value.trimmed().compare(QLatin1String("fill"), Qt::CaseInsensitive) == 0) {
            options->copies = 0;
            return true;
        }
        static const QRegularExpression digits(R"(^\s*\d{1,9}\s*$)");
        // The pattern admits at most nine digits, so toInt cannot overflow; a value that fails it
        // becomes -1 and is refused along with 0 and anything above kMostCopies.
        const int n = digits.match(value).hasMatch() ? value.trimmed().toInt() : -1;
        if (n < 1 || n > kMostCopies) {
            *error = QString("--copies takes a number of copies from 1 to %1, or fill, not '%2'")
                         .arg(kMostCopies)
                         .arg(value);
            return false;
        }
        options->copies = n;
        return true;
    }
    if (option == QLatin1String("--spacing")) {
        const std::optional<print::Length> l = print::parseLength(value);
        if (!l) {
            *error = QString(
                         "--spacing takes a length such as 3mm or 0.125in (a number with mm, "
                         "cm, in, pt or no unit), not '%1'")
                         .arg(value);
            return false;
        }
        // A unit-less spacing is checked only for sign here; its upper limit waits for
        // sheetSpacing and the document's unit.
        if (l->value < 0 || (!l->unit.isEmpty() && l->points(0) > kMostSpacing)) {
            *error = QString("--spacing must be from 0 to 100 mm, not %1").arg(value.trimmed());
            return false;
        }
        options->spacing = value.trimmed();
        return true;
    }
    // Any option not matched above is treated as --marks, so callers pass only what isSheetOption
    // accepts; the value is stored lowercased.
    const QString marks = value.trimmed().toLower();
    if (marks != QLatin1String("registration") && marks != QLatin1String("crop") &&
        marks != QLatin1String("none")) {
        *error = QString("--marks takes registration, crop or none, not '%1'").arg(value);
        return false;
    }
    options->marks = marks;
    return true;
}

bool checkSheetOptions(const SheetOptions& options, bool release, QString* error) {
    if (options.size.isEmpty() && !options.firstOption.isEmpty()) {
        *error = QString("%1 lays out a sheet: it needs --sheet SIZE").arg(options.firstOption);
        return false;
    }
    // A release lays out no label, so --sheet is refused with it.
    if (!options.size.isEmpty() && release) {
        *error =
            QStringLiteral("--sheet lays out a job's label: it cannot be given with --release");
        return false;
    }
    return true;
}

std::optional<double> sheetSpacing(const SheetOptions& options, int16_t rulerUnits,
                                   QString* error) {
    if (options.spacing.isEmpty())
        return 3 * kMm;
    const std::optional<print::Length> l = print::parseLength(options.spacing);
    // A text that does not parse becomes -1 so that it fails the range check below, which also
    // refuses NaN.
    const double points = l ? l->points(rulerUnits) : -1;
    if (!(points >= 0 && points <= kMostSpacing)) {
        *error = QString("--spacing must be from 0 to 100 mm, not %1").arg(options.spacing);
        return std::nullopt;
    }
    return points;
}

QString sheetHelpText() {
    return QStringLiteral(
        "A sheet of many labels (the output is then the sheet):\n"
        "  --sheet SIZE     lay as many copies of the label as fit onto a sheet and write the\n"
        "                   sheet: A4, A3, SRA3, Letter, Tabloid, 12x18in, 13x19in, or WxH with\n"
        "                   a unit (300x450mm); copies nest, every other one turned where that\n"
        "                   fits more, in the orientation of the sheet that holds the most.\n"
        "                   Standard error says how many fit and how much of the sheet they\n"
        "                   use; a JSON line {\"sheet\":...} above the answer gives the count,\n"
        "                   orientation, use in percent and each copy's centre (from the\n"
        "                   sheet's top left corner, y down) and rotation\n"
        "  --copies N|fill  lay N copies, or as many as fit (default fill)\n"
        "  --spacing LENGTH the least distance between two copies' bleed edges (default 3mm,\n"
        "                   at most 100mm)\n"
        "  --marks registration|crop|none\n"
        "                   four 5 mm squares 10 mm inside the sheet's corners for an optical\n"
        "                   cutter (default with --cut-line), crop marks at each label's trim\n"
        "                   corners, or none (default without --cut-line). A slug line below\n"
        "                   the labels names the file, the cup, the copies and the date; in a\n"
        "                   PDF, marks and slug print on every plate\n");
}

}  // namespace easel
