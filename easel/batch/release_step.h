#pragma once

// `easel --batch INPUT.svg --select NAME ... --release --output OUT`: gives the flat art back
// from the envelopes chosen by name, as releasing them in the window would, and writes the
// document. Art that is not an envelope and holds none is refused, so that a script that
// names the wrong art learns of it instead of getting its document back unchanged.

#include <QString>
#include <QTextStream>

#include "batch.h"

namespace easel {

// Checks that the options hold nothing a release does not take (diameters, print steps, a
// mock-up, --artboard). On failure returns false with a message for the user in `error`.
bool checkReleaseOptions(const BatchOptions& options, QString* error);

// Runs the release on the calling thread and returns the exit code: kExitCommitted when every
// chosen envelope was released and the result written, kExitInput when the input cannot be
// read or the chosen art holds no envelope, kExitOutput when the result cannot be written.
// Messages go to `err`, one line each, beginning with "easel: ".
int runRelease(const BatchOptions& options, QTextStream& err);

}  // namespace easel
