#pragma once

// The parts of the POSIX elevated run that tests reach on their own.

#include <QString>
#include <QStringList>

namespace posix {

// Starts `argv[0]` (a path, never looked up in PATH) with the rest of `argv` and waits for it.
// Returns its exit code as the signed byte it handed to exit() (-3 reads -3), 128 + the
// signal's number when a signal ended it, kElevatedNotStarted when it could not be started and
// kElevatedCodeUnreadable when waiting for it failed.
int runAndWait(const QStringList& argv);

// Runs `program` with `arguments` through the privilege helper `helper` (pkexec's calling
// convention: the helper's arguments are the program and its arguments). The helper's own
// failures (126: the user dismissed the prompt, 127: not authorised or the helper failed)
// read as kElevatedNotStarted; every other code is the program's.
int runThroughHelper(const QString& helper, const QString& program, const QStringList& arguments);

// True when the current user may create and remove entries in every one of `folders`.
bool mayWriteAll(const QStringList& folders);

}  // namespace posix
