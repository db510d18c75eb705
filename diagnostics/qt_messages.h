#pragma once

// Routes Qt's own diagnostic messages into the log. Qt debug output is dropped; information,
// warnings and critical or fatal messages become information, warning and error entries.

#include <QtGlobal>

class QString;

namespace toolbox {

class logger;

// Writes one Qt message to `log` with the level its type maps to.
void log_qt_message(QtMsgType type, const QString& text, logger& log);

// Installs the handler that sends every Qt message to the process logger; remove restores
// Qt's default. Both run on the main thread during start-up and tear-down.
void install_qt_message_handler();
void remove_qt_message_handler();

}  // namespace toolbox
