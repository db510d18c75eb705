#pragma once

// Cup sizes by name in Easel's command line (the table itself is cups/cup_library.h):
//
//   --cup NAME            a job's top and bottom diameters, a template's height too, from the
//                         named cup; --top, --bottom or --height given as well win
//   --cup NAME,NAME...    with --template: one template per cup, FILE-NAME.EXT each
//   --list-cups           print the table
//
// Parsing only checks the words; the table is read when the run starts, so that an unknown
// name or a broken cups.ini is refused (exit code 2) before anything is written.

#include <QString>
#include <QStringList>
#include <QTextStream>

#include "cup_library.h"

namespace easel {

struct BatchOptions;

struct CupOptions {
    QStringList names;  // as given, in order; empty without --cup
    bool list = false;  // --list-cups
};

// Whether `option` (without "=value") is --cup or --list-cups, and whether it takes a value.
bool isCupOption(const QString& option);
bool cupOptionTakesValue(const QString& option);

// Takes one option. On a bad value returns false with a message for the user.
bool parseCupOption(const QString& option, const QString& value, CupOptions* options,
                    QString* error);

// Checks the cup options against the mode, once all arguments are read: `argumentCount` is
// how many there were (--list-cups stands alone).
bool checkCupOptions(const BatchOptions& options, int argumentCount, bool makeTemplate, bool batch,
                     QString* error);

// What --help says of them.
QString cupHelpText();

// The table Easel reads: cups.ini beside the program, and the user's.
cups::CupLibrary easelCupLibrary();

// `easel --list-cups`: the table on `out`, any problem of the files on `err`. Returns the exit
// code: 2 when a file has a problem (the sizes that did load are listed all the same).
int listCups(const cups::CupLibrary& library, QTextStream& out, QTextStream& err);

// Fills in the figures of the one cup of `options` that the command line left out (the
// height only for a template). On an unknown name or a broken table returns false after
// saying why on `err`.
bool applyCup(const cups::CupLibrary& library, BatchOptions* options, QTextStream& err);

// `easel --template --cup ...`: every cup's template, or none when any cup is unknown or
// cannot make one. Returns the exit code.
int runCupTemplates(const cups::CupLibrary& library, const BatchOptions& options, QTextStream& err);

}  // namespace easel
