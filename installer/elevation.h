#pragma once

// Running a copy of a program with the rights to change folders the user may not write.

#include <QString>
#include <QStringList>

#include "elevation_codes.h"  // the codes runElevated gives when the program gave none

// Starts `program` (an absolute path) with `arguments`, with enough rights to write into every
// folder of `folders`, waits for it to end however long that takes, and returns its exit code
// (or one of the two codes above). The arguments are handed over as they are: no shell and no
// command line ever parses them.
//
// On Windows the program is started through the shell with the "runas" verb, which asks the
// user for the elevation. Here it runs directly when the user may write every folder, and
// otherwise through pkexec (/usr/bin/pkexec) when that is installed; without pkexec it runs
// directly and reports what it could not do. Blocks the calling thread until the program has
// ended.
int runElevated(const QString& program, const QStringList& arguments, const QStringList& folders);
