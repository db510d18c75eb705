#pragma once

// Driving a QML scene hosted in a QQuickWidget the way a user would: finding items by their
// object name, clicking them, typing into them. Every wait has a deadline.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWidget>
#include <QString>
#include <QTest>
#include <QWidget>

#include "qt_wait.h"

namespace tessaly::test {

// The item named `name` at or below `root` in the visual tree (null when there is none).
inline QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (root == nullptr) {
        return nullptr;
    }
    if (root->objectName() == name) {
        return root;
    }
    // Visual children: a Repeater's items have no QObject parent to find them by.
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// Shows the widget's window and makes it active, so that focus and keys reach the scene.
inline bool showActive(QWidget& widget) {
    QWidget* window = widget.window();
    window->show();
    window->activateWindow();
    widget.setFocus();
    return QTest::qWaitForWindowActive(window);
}

// Keeps every warning about a QML file (binding errors, type errors, missing files and
// images) while it lives, so a test can insist that its scenes run cleanly. One at a time.
class QmlWarnings {
public:
    QmlWarnings() {
        current() = this;
        previous_ = qInstallMessageHandler(&QmlWarnings::handle);
    }
    ~QmlWarnings() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    QmlWarnings(const QmlWarnings&) = delete;
    QmlWarnings& operator=(const QmlWarnings&) = delete;

    const std::string& text() const { return text_; }
    // The warnings so far, which are then forgotten.
    std::string take() { return std::exchange(text_, std::string()); }

private:
    static QmlWarnings*& current() {
        static QmlWarnings* instance = nullptr;
        return instance;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        QmlWarnings* self = current();
        if (self != nullptr && type != QtDebugMsg && type != QtInfoMsg &&
            (text.contains("qrc:/") || text.contains(".qml"))) {
            self->text_ += text.toStdString() + "\n";
        }
        if (self != nullptr && self->previous_ != nullptr) {
            self->previous_(type, context, text);
        }
    }

    QtMessageHandler previous_ = nullptr;
    std::string text_;
};

// Calls `f` whenever `sender` emits `signal` (given with SIGNAL()), for signals that exist only
// in QML types and so have no C++ member to connect to. The connection lives as long as
// the sender.
class SignalCall : public QObject {
    Q_OBJECT
public:
    SignalCall(QObject* sender, std::function<void()> f) : QObject(sender), f_(std::move(f)) {}
public slots:
    void call() { f_(); }

private:
    std::function<void()> f_;
};

inline void onSignal(QObject* sender, const char* signal, std::function<void()> f) {
    auto* call = new SignalCall(sender, std::move(f));
    QObject::connect(sender, signal, call, SLOT(call()));
}

inline QPoint centreOf(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

inline void click(QQuickWidget& view, QQuickItem* item) {
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, centreOf(item));
}

// Moves the mouse over `pos` without a button, for hover effects. Sent to the widget itself:
// with no cursor on the platform, moving the cursor would not reach it.
inline void hoverTo(QQuickWidget& view, QPoint pos) {
    QMouseEvent move(QEvent::MouseMove, pos, view.mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &move);
}

// Clicks into a text field, selects what it holds and types `text` over it.
inline void typeInto(QQuickWidget& view, QQuickItem* field, const QString& text) {
    click(view, field);
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&view, text);
}

}  // namespace tessaly::test
