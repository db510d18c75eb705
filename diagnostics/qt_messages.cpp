/*
 * Sends Qt's messages to the process logger: the installed handler ignores the message context and
 * passes type and text to log_qt_message, which chooses the level; removing the handler hands
 * output back to Qt's default.
 */
#include "qt_messages.h"

#include <QString>

#include "logger.h"

namespace toolbox {

namespace {

void handle_qt_message(QtMsgType type, const QMessageLogContext&, const QString& text) {
    log_qt_message(type, text, logger::instance());
}

}  // namespace

void log_qt_message(QtMsgType type, const QString& text, logger& log) {
    switch (type) {
        case QtDebugMsg:
            // Debug messages get 0 as the second logstream argument, where all other types get 3.
            logstream(log_level::debug, 0, log) << text;
            break;
        case QtInfoMsg:
            logstream(log_level::information, 3, log) << text;
            break;
        case QtWarningMsg:
            logstream(log_level::warning, 3, log) << text;
            break;
        case QtCriticalMsg:
        // Logged like a critical message; ending the process after a fatal message is left to Qt
        // once the handler returns.
        case QtFatalMsg:
            logstream(log_level::error, 3, log) << text;
            break;
    }
}

void install_qt_message_handler() {
    qInstallMessageHandler(handle_qt_message);
}

void remove_qt_message_handler() {
    qInstallMessageHandler(nullptr);
}

}  // namespace toolbox
