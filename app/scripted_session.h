#pragma once

// Plays the user of the label window from a LabelScript: asks the plug-in for the artwork,
// sets the diameters and the alignment, commits or cancels, and quits through the normal
// shutdown. Runs on the GUI thread, through the same controller calls the screens use.

#include <QJsonObject>

#include "label_script.h"

class AppController;

struct ScriptOutcome {
    bool committed = false;
    QJsonObject result;  // the plug-in's last answer: flat, overlaps, circumference (pt), error
};

// Exit codes of a scripted run.
enum ScriptExit : int {
    ScriptCommitted = 0,
    ScriptNotCommitted = 1,  // cancelled, refused by the plug-in, or the exchange failed
    ScriptMalformed = 2,
};

// Runs `script` against `controller`. A job whose last answer carries an error is not
// committed: the plug-in would keep a preview that does not match the script.
ScriptOutcome playScript(AppController& controller, const LabelScript& script);

// The whole scripted run: parses TESSALY_SCRIPT, plays it, prints the result as one line of
// JSON on standard output, asks the controller to quit, and returns the exit code. A
// malformed script is refused with a message on standard error and in the log.
int runScriptedSession(AppController& controller, const QString& scriptText);
