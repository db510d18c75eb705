#pragma once

// The gang-sheet options of Easel's batch mode:
//
//   --sheet SIZE              lay copies of the label onto a sheet and write the sheet: A4, A3,
//                             SRA3, Letter, Tabloid, 12x18in, 13x19in, or WxH with a unit
//   --copies N|fill           how many copies (default fill: as many as fit)
//   --spacing LENGTH          the least distance between two copies' bleed edges (default 3mm)
//   --marks registration|crop|none
//                             default registration with --cut-line, otherwise none
//
// Parsing only checks the values; the sheet is laid out once the label is made.

#include <QString>

#include <optional>

namespace easel {

struct SheetSize {
    QString name;       // as the user will read it: "SRA3", "300 x 450 mm"
    double width = 0;   // points, the shorter side
    double height = 0;  // points, the longer side
};

struct SheetOptions {
    QString size;  // as given; empty: no sheet
    SheetSize sheet;
    int copies = 0;       // 0: as many as fit
    QString spacing;      // a length as typed; empty: 3 mm
    QString marks;        // "registration", "crop" or "none"; empty: by --cut-line
    QString firstOption;  // the first option other than --sheet given, for the message
};

// A sheet size as typed (case does not matter). Nothing for a size Easel does not know or one
// that is no sheet of paper (a side under 20 mm or over 5 m).
std::optional<SheetSize> parseSheetSize(const QString& text);

// Whether `option` (as given, without "=value") is one of the options above.
bool isSheetOption(const QString& option);

// Takes one option's value. On a bad value returns false with a message for the user.
bool parseSheetOption(const QString& option, const QString& value, SheetOptions* options,
                      QString* error);

// Checks the options together, once all are parsed: the others need --sheet, and a sheet needs
// a job (not --release).
bool checkSheetOptions(const SheetOptions& options, bool release, QString* error);

// The spacing in points, with lengths without a unit in `rulerUnits`; nothing when it is
// negative or more than 100 mm, with a message in `error`.
std::optional<double> sheetSpacing(const SheetOptions& options, int16_t rulerUnits, QString* error);

// The paragraph of `easel --help` about these options.
QString sheetHelpText();

}  // namespace easel
