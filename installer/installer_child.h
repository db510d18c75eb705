#pragma once

// The installer child: the copy of the application that changes the Illustrator folders
// (RunMode::InstallerCommandLine). It may run with more rights than the user who asked for it,
// so it trusts no path it is handed: it finds the installations itself and touches only their
// plug-in links, pointing them only at modules in its own Extensions folder.
//
// Both entries run on the main thread once the application object exists, log every step to
// the installer's log and return the process's exit code.

#include <QString>

// Exit codes of the child.
constexpr int kInstallSucceeded = 0;
constexpr int kInstallSomeFailed = 1;  // the count of failures is in the log
// The plan file is missing or cannot be opened, or the registry the child checks the plan
// against is refused (installer/input_file.h says which files are).
constexpr int kInstallInputUnreadable = 2;
constexpr int kInstallNoPlanGiven = -3;  // --install-plugins came without a file name

// Runs the plan in the file `planPath`. An empty or damaged file runs as an empty plan; a path
// where something other than a regular file stands is refused at once.
int installPlugins(const QString& planPath);

// Removes the plug-in's link from every installation found where one leads to an existing
// module.
int uninstallPlugins();
