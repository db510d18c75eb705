#pragma once

// The gang-sheet step of batch mode: after a committed job made its label ready for print
// (prepareForPrint), lays copies of it onto the sheet --sheet names and writes that sheet as
// the output.

#include <QByteArray>
#include <QString>

#include <functional>

#include "batch.h"
#include "document.h"

namespace easel {

// Lays out and writes the sheet of `label` (the envelope the job made, in `document` as
// prepareForPrint left it) and says how many copies it holds. Inserts the sheet's JSON line
// into `json` above its last line (the application's answer). Returns the exit code:
// kExitUsage for a sheet too small for one label, too few for --copies or a spacing out of
// range, kExitOutput when the file cannot be written, kExitNotCommitted for a label without
// its cone; with the reason in `why`, after saying it. Nothing is written on failure.
int writeSheet(const Document& document, ArtId label, const BatchOptions& options,
               const std::function<void(const QString&)>& say, QByteArray* json, QString* why);

}  // namespace easel
