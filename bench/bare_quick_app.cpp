// The yardstick of the start-up benchmark: the least a Qt Quick widget program does to show a
// scene. It shows a QQuickWidget with a small scene of the label window's size and, once the
// first frame is painted, says "Main window is shown" on standard output, as Tessaly's log
// does. It then runs until it is stopped.

#include <cstdio>

#include <QApplication>
#include <QEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWidget>

namespace {

const char kScene[] = R"(
import QtQuick 2.9
Rectangle {
    width: 600
    height: 430
    color: "#303038"
    Text { anchors.centerIn: parent; text: "Ready"; color: "white" }
}
)";

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::puts("INFORMATION: Main window is shown");
                    std::fflush(stdout);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QQuickWidget view;
    view.setResizeMode(QQuickWidget::SizeRootObjectToView);
    QQmlComponent component(view.engine());
    component.setData(kScene, QUrl());
    view.setContent(QUrl(), &component, component.create());
    view.resize(600, 430);
    FirstPaint firstPaint;
    view.installEventFilter(&firstPaint);
    view.show();
    return app.exec();
}
