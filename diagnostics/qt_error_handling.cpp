/*
 * Turns error events from any thread into QML report objects and message boxes on this object's
 * thread. report queues the event under the mutex, asks for checkForReportedErrors on this
 * object's thread and adds an EventReport there. checkForReportedErrors drains the whole queue,
 * shows each non-fatal event that has show_description, and shows one box for all fatal events
 * before exiting the event loop with -1. fatal_shown_ stops every box after the fatal one, and
 * setDialogPresenter can swap the presenter.
 */
#include "qt_error_handling.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "log_file.h"

namespace {

// Prefers the active window, then the first top-level widget that inherits MainWindow; without a
// QApplication instance there is no owner and so no box.
QWidget* ownerWindow() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr) {
        return nullptr;
    }
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    // By class name, so that this library needs nothing of the window's.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("MainWindow")) {
            return widget;
        }
    }
    return nullptr;
}

void showBox(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Critical, "Tessaly", text, QMessageBox::Ok, owner);
    box.exec();
}

// The message box, owned by the application's window; with no window nothing is shown (the
// event is in the log all the same).
void presentInWindow(const QString& text, bool fatal) {
    QWidget* owner = ownerWindow();
    if (owner == nullptr) {
        return;
    }
    // The log folder is opened before the box, so it is already on screen while the modal box
    // waits.
    if (fatal) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QtErrorHandling::logFolder()));
        // Shown here rather than on a later turn of the event loop: the caller ends the loop
        // right after, and a box scheduled for later might never appear.
        showBox(owner, text);
        return;
    }
    // The ordinary box is posted to the owner's event loop so that checking returns first; the
    // QPointer and the owner as context drop the box if the window is gone by then.
    QPointer<QWidget> guarded(owner);
    QTimer::singleShot(0, owner, [guarded, text] {
        if (guarded) {
            showBox(guarded, text);
        }
    });
}

}  // namespace

EventReport::EventReport(QObject* parent) : QObject(parent) {}

void EventReport::setType(const QString& type) {
    if (type_ != type) {
        type_ = type;
        emit typeChanged();
    }
}

void EventReport::setMessage(const QString& message) {
    if (message_ != message) {
        message_ = message;
        emit messageChanged();
    }
}

QtErrorHandling& QtErrorHandling::instance() {
    // Allocated once and never deleted, so the reference captured by the dispatcher handler stays
    // valid until the process ends.
    static QtErrorHandling* the_instance = new QtErrorHandling;
    return *the_instance;
}

QtErrorHandling::QtErrorHandling() : presenter_(presentInWindow) {}

void QtErrorHandling::report(const toolbox::error::event& e) {
    {
        QMutexLocker locker(&mutex_);
        pending_.append(e);
    }
    // AutoConnection runs the check at once on this object's thread and queues it from others;
    // when several calls are queued, later ones find the queue already drained and return early.
    QMetaObject::invokeMethod(this, "checkForReportedErrors", Qt::AutoConnection);

    const QString type = QString::fromUtf8(toolbox::error::severity(e));
    const QString description = QString::fromUtf8(e.description.c_str());
    // Reports are children of this object, so they are made on its thread.
    if (QThread::currentThread() == thread()) {
        addReport(type, description);
    } else {
        QMetaObject::invokeMethod(
            this, [this, type, description] { addReport(type, description); },
            Qt::QueuedConnection);
    }
}

void QtErrorHandling::addReport(const QString& type, const QString& description) {
    // Each report is parented to this object; reports_ holds the pointers in arrival order for the
    // QML list.
    auto* report = new EventReport(this);
    report->setType(type);
    report->setMessage(description);
    reports_.append(report);
    emit reportsChanged();
}

void QtErrorHandling::setDialogPresenter(DialogPresenter presenter) {
    presenter_ = std::move(presenter);
}

QString QtErrorHandling::logFolder() {
    return QString::fromStdString(toolbox::log_folder("Tessaly"));
}

QString QtErrorHandling::dialogText(const QString& description, bool fatal) {
    if (!fatal) {
        return description;
    }
    // With an empty description the block is empty, so the "%1" line of the fatal text becomes a
    // blank line.
    const QString block =
        description.isEmpty() ? QString() : QString("\nError description:\n%1\n").arg(description);
    return QStringList{"A fatal error has occurred, please report it to",
                       QStringLiteral(TESSALY_SUPPORT_EMAIL) + " with attached log files.",
                       "We have opened system folder with logs for you.", "%1",
                       "Sorry for the inconvenience."}
        .join('\n')
        .arg(block);
}

void QtErrorHandling::setCheckedReportsCount(int count) {
    if (checkedReportsCount_ != count) {
        checkedReportsCount_ = count;
        emit checkedReportsCountChanged();
    }
}

void QtErrorHandling::clear() {
    reports_.clear();
    checkedReportsCount_ = 0;
    // Both signals are emitted even when the list was already empty and the count already 0.
    emit reportsChanged();
    emit checkedReportsCountChanged();
}

void QtErrorHandling::checkForReportedErrors() {
    QList<toolbox::error::event> events;
    {
        QMutexLocker locker(&mutex_);
        // Swapping under the lock takes every pending event at once and frees the lock before any
        // box is shown, so report on another thread never waits for a dialog.
        events.swap(pending_);
    }
    if (events.isEmpty()) {
        return;
    }
    // Emitted once per drained batch, whatever the events' flags.
    emit error();

    QList<toolbox::error::event> fatalEvents;
    for (const toolbox::error::event& e : events) {
        if (e.flags & toolbox::error::fatal) {
            fatalEvents.append(e);
        } else if (e.flags & toolbox::error::show_description) {
            showErrorDialog(QString::fromUtf8(e.description.c_str()), false);
        }
    }
    if (fatalEvents.isEmpty()) {
        return;
    }
    QString description;
    // Of several fatal events, only the first carrying show_description lends its text; with none,
    // the fatal box has no description block.
    for (const toolbox::error::event& e : fatalEvents) {
        if (e.flags & toolbox::error::show_description) {
            description = QString::fromUtf8(e.description.c_str());
            break;
        }
    }
    showErrorDialog(description, true);
    // Ends the event loop with -1 after the fatal box is closed, or at once when no box was shown.
    QCoreApplication::exit(-1);
}

void QtErrorHandling::showErrorDialog(const QString& description, bool fatal) {
    // Once the fatal flag is set nothing more is shown; a non-fatal call never sets it, so
    // ordinary boxes may repeat.
    if (fatal_shown_) {
        return;
    }
    // Set before the box is up: events arriving while it is open must not bring a second one.
    if (fatal) {
        fatal_shown_ = true;
    }
    if (presenter_) {
        presenter_(dialogText(description, fatal), fatal);
    }
}

namespace toolbox::error {

void register_application_handlers() {
    QtErrorHandling& ui = QtErrorHandling::instance();
    dispatcher& d = dispatcher::instance();
    d.register_handler(log_summary);
    d.register_handler(log_description);
    // ui is the process-wide instance, so the reference captured by this handler outlives every
    // dispatch.
    d.register_handler([&ui](const event& e) { ui.report(e); });
}

}  // namespace toolbox::error
