// Shows the label window on a real X server, with a stand-in for the host editor's window
// named in TESSALY_PARENT_WINDOW as the plug-in names it, and asks the X server (through
// xprop) whose transient the label window is. Prints "owner ID transient-for ID" and exits 0
// when the two are the same window, 1 when not, 2 when it could not find out.
//
//   xvfb-run -a owner_window_peer
#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QWindow>

#include "main_window.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    // The window stores its position when it goes: never in the user's own settings.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());

    QWindow host;
    host.resize(400, 300);
    host.show();
    const WId hostId = host.winId();
    qputenv("TESSALY_PARENT_WINDOW", QByteArray::number(static_cast<qulonglong>(hostId)));
    QObject controller;
    MainWindow label(RunMode::Plugin, &controller);
    label.initialize();
    label.show();
    if (!QTest::qWaitForWindowExposed(&label, 10000)) {
        out << "the label window never showed\n";
        return 2;
    }

    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(static_cast<qulonglong>(label.winId())),
                          "WM_TRANSIENT_FOR"});
    if (!xprop.waitForFinished(10000) || xprop.exitCode() != 0) {
        out << "xprop failed\n";
        return 2;
    }
    const QString answer = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression("0x[0-9a-fA-F]+").match(answer);
    bool valid = false;
    const qulonglong transientFor = m.hasMatch() ? m.captured().toULongLong(&valid, 16) : 0;
    out << "owner " << hostId << " transient-for " << transientFor << "\n";
    return valid && transientFor == hostId ? 0 : 1;
}
