#pragma once

// The user-interface side of error dispatch: events are queued here from any thread, listed
// as EventReport objects for QML, and shown in a message box owned by the application's
// window. The first fatal event shows the fatal text, opens the log folder and ends the event
// loop with -1; after it no further box appears.

#include <functional>

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include "error_dispatch.h"

class EventReport : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)

public:
    explicit EventReport(QObject* parent = nullptr);

    QString type() const { return type_; }
    void setType(const QString& type);
    QString message() const { return message_; }
    void setMessage(const QString& message);

signals:
    void typeChanged();
    void messageChanged();

private:
    QString type_;
    QString message_;
};

class QtErrorHandling : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<QObject*> reports READ reports NOTIFY reportsChanged)
    Q_PROPERTY(int checkedReportsCount READ checkedReportsCount WRITE setCheckedReportsCount NOTIFY
                   checkedReportsCountChanged)

public:
    // Shows `text` to the user; `fatal` tells the fatal box from an ordinary one.
    using DialogPresenter = std::function<void(const QString& text, bool fatal)>;

    // The one instance of the process, created on first use; it belongs to the thread that
    // first asks for it, which must be the GUI thread.
    static QtErrorHandling& instance();

    // A separate instance, for tests; the program uses instance().
    QtErrorHandling();

    // The third handler of the dispatcher; may run on any thread. Queues a copy of the event,
    // has it checked on this object's thread (at once when called there, else queued), and
    // adds a report for it.
    void report(const toolbox::error::event& e);

    // Replaces the message box (tests watch what would be shown instead).
    void setDialogPresenter(DialogPresenter presenter);

    // The folder holding the log files (toolbox::log_folder), made when missing; empty when
    // there is none.
    static QString logFolder();

    // The text of the box: the description alone, or the fatal text around it.
    static QString dialogText(const QString& description, bool fatal);

    QList<QObject*> reports() const { return reports_; }
    int checkedReportsCount() const { return checkedReportsCount_; }
    void setCheckedReportsCount(int count);

    Q_INVOKABLE void clear();

signals:
    void error();
    void reportsChanged();
    void checkedReportsCountChanged();

public slots:
    void checkForReportedErrors();

private:
    void addReport(const QString& type, const QString& description);
    void showErrorDialog(const QString& description, bool fatal);

    QMutex mutex_;  // guards pending_ only
    QList<toolbox::error::event> pending_;
    QList<QObject*> reports_;
    int checkedReportsCount_ = 0;
    bool fatal_shown_ = false;
    DialogPresenter presenter_;
};

namespace toolbox::error {

// Registers, in this order, the summary line, the description line and the forwarding to
// QtErrorHandling::instance() with the process dispatcher. Called once at start-up, on the
// GUI thread, right after the logger is named.
void register_application_handlers();

}  // namespace toolbox::error
