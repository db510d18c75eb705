#pragma once

// Driving a QML scene hosted in a QQuickWidget the way a user would: finding items by their
// object name, clicking them, typing into them. Every wait has a deadline.

#include <gtest/gtest.h>

#include <functional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWidget>
#include <QString>
#include <QTest>
#include <QWidget>

namespace tessaly::test {

// Processes events until `done` holds or 10 s have passed; returns whether it holds.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = 10000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The item named `name` anywhere below `root` (null when there is none).
inline QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (root == nullptr) {
        return nullptr;
    }
    if (root->objectName() == name) {
        return root;
    }
    return root->findChild<QQuickItem*>(name);
}

// Shows the widget's window and makes it active, so that focus and keys reach the scene.
inline bool showActive(QWidget& widget) {
    QWidget* window = widget.window();
    window->show();
    window->activateWindow();
    widget.setFocus();
    return QTest::qWaitForWindowActive(window);
}

// Keeps every warning the engine gives (binding errors, type errors, missing files), so a test
// can insist that a scene runs cleanly.
class QmlWarnings {
public:
    explicit QmlWarnings(QQmlEngine* engine) {
        QObject::connect(engine, &QQmlEngine::warnings, [this](const QList<QQmlError>& list) {
            for (const QQmlError& e : list) {
                text_ += e.toString().toStdString() + "\n";
            }
        });
    }
    const std::string& text() const { return text_; }

private:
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

// Clicks into a text field, selects what it holds and types `text` over it.
inline void typeInto(QQuickWidget& view, QQuickItem* field, const QString& text) {
    click(view, field);
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&view, text);
}

}  // namespace tessaly::test
