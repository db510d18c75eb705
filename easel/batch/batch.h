#pragma once

// Easel as a command-line tool: one label job from an SVG file to a written result, without
// a display.
//
//   easel --batch INPUT.svg (--select NAME ... | --artboard [N]) [--top LENGTH]
//         [--bottom LENGTH] [--align top|middle|bottom] [--cancel] [--again] [--any-font]
//         [--cut-line] [--bleed LENGTH] [--strict] [--preflight FILE.json]
//         [--color rgb|cmyk] [--icc FILE] [--pdfx] --output OUT.svg|.png|.pdf [--in-place]
//         [--dpi N] [--background COLOR] [--mockup FILE.png [--mockup-...]]
//   easel --batch INPUT.svg --select NAME ... --release --output OUT.svg|.png|.pdf
//   easel --template --top LENGTH --bottom LENGTH --height LENGTH [--align EDGE]
//         [--gap LENGTH] [--bleed LENGTH] --output OUT.svg|.png|.pdf [--dpi N]
//
// The job is the plug-in's own menu command, run as a user would run it in the window: the
// plug-in starts its companion application, which plays the user from the label script that
// Easel puts into TESSALY_SCRIPT. Standard output carries JSON lines only, in this order:
// the sector's dimensions (after a committed job), the application's last answer, and, when
// Easel then wrote nothing or not all it was asked to, Easel's own last line
//   {"written":false,"exit":CODE,"output":FILE,"error":WHY}
// so that a script reading the last line never takes a result that is not there for a
// success; the application's answer stays on the line above. Easel holds standard output back
// while the job runs and passes any other line the plug-in or the application wrote there to
// standard error, where Easel's own messages go.
//
// Everything runs on the calling thread, which must be the one that made the
// QGuiApplication (the renderer and the PDF writer need one).

#include <QString>
#include <QStringList>
#include <QTextStream>

#include "cup_options.h"
#include "mockup_options.h"
#include "seam_options.h"
#include "sheet_options.h"

namespace easel {

// Exit codes of `easel`.
enum EaselExit : int {
    kExitCommitted = 0,     // the job committed and the result was written
    kExitNotCommitted = 1,  // the job ran but was cancelled or refused: no label was made
    kExitUsage = 2,         // bad arguments, or a mode this build does not have
    kExitInput = 3,         // the input cannot be read, or names art or an artboard it lacks
    kExitNoPlugin = 4,      // no plug-in loaded, or its menu command is missing or disabled
    kExitOutput = 5,        // the result could not be written
    kExitCone = 6,          // no cone with these diameters can be made from the artwork
};

struct BatchOptions {
    QString input;
    QStringList select;      // names of art to select; empty in artboard mode
    bool artboard = false;   // run "Make From Selected Artboard..." instead
    int artboardNumber = 0;  // 1 for the first; 0 keeps the document's active artboard
    // Diameters exactly as the label script takes them ("80mm", "3.5in", "120"); empty keeps
    // the companion's starting value.
    QString top;
    QString bottom;
    QString align;  // "top", "middle" or "bottom"; empty for the companion's default
    bool cancel = false;
    bool again = false;    // bend art that already holds a bent label once more
    bool anyFont = false;  // draw text whose font is not installed with another font
    bool release = false;  // give back the flat art of the chosen labels (release_step.h)
    QString output;
    bool inPlace = false;  // --output may be the input file itself
    double dpi = 72;       // PNG only
    QString background;    // PNG only: a colour for the picture's ground; empty: transparent

    // Print production (checked lengths as typed, empty when not given).
    bool cutLine = false;  // add the "CutContour" layer
    QString bleed;         // let the art show this far beyond the label's edges
    bool strict = false;   // refuse a label with any warning (overlap, preflight)
    QString preflight;     // where the preflight report goes (JSON); empty for none
    QString color;         // a PDF's colour: "rgb" or "cmyk"; empty when not given (rgb,
                           // unless --icc or --pdfx ask for CMYK)
    QString icc;           // the CMYK output profile; empty for the default
    bool pdfx = false;     // write PDF/X-4
    QString height;        // --template: the cup's vertical height
    QString gap;           // --template: left bare at the seam
    MockupOptions mockup;  // a picture of the label on its container, beside the output
    SeamOptions seam;      // a sleeve's overlap and glue flap (job and template)
    CupOptions cups;       // cup sizes by name (cup_options.h)
    SheetOptions sheet;    // many copies of the label on a sheet, written instead of the label
};

struct EaselArguments {
    enum class Mode { Batch, Help, Window, Template, ListCups };
    Mode mode = Mode::Window;
    BatchOptions batch;
    QStringList files;  // Window: the drawings to open
};

// Parses the arguments after the program's name. On failure returns false with a message
// for the user in `error` (without the program's name).
bool parseArguments(const QStringList& arguments, EaselArguments* parsed, QString* error);

// What `easel --help` prints.
QString usageText();

// The companion's label script for these options (already checked by parseArguments, so that
// nothing from the command line can add steps of its own).
QString labelScript(const BatchOptions& options);

// Runs one batch job with the plug-ins of `pluginsFolder` and returns its exit code. Messages
// go to `err`, one line each, beginning with "easel: ".
int runBatch(const BatchOptions& options, const QString& pluginsFolder, QTextStream& err);

// Easel's window mode, from a library of its own so that this one needs no widgets: given
// the program's arguments and the drawings to open, returns the exit code.
using WindowMain = int (*)(int argc, char** argv, const QStringList& files);

// The whole program: arguments, the application object (headless in batch mode unless
// QT_QPA_PLATFORM says otherwise), and the mode's run. Without `window` a start without
// --batch fails with kExitUsage. Returns the exit code.
int easelMain(int argc, char** argv, WindowMain window = nullptr);

}  // namespace easel
