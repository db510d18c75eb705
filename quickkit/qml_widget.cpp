#include "qml_widget.h"

#include <QQmlEngine>

// Outside any namespace, as Qt's resource initialiser requires.
static void initQuickkitResources() {
    Q_INIT_RESOURCE(quickkit);
}

namespace quickkit {

void addImportPaths(QQmlEngine& engine) {
    // The modules live in a static library's resources, which only reach the program when
    // something names them.
    initQuickkitResources();
    engine.addImportPath("qrc:/quickkit");
}

}  // namespace quickkit

// A null engine makes QQuickWidget create its own on first use, parented to the widget.
QmlWidget::QmlWidget(QQmlEngine* engine, QWidget* parent) : QQuickWidget(engine, parent) {
    quickkit::addImportPaths(*this->engine());
    setResizeMode(QQuickWidget::SizeRootObjectToView);
}

QmlWidget::~QmlWidget() = default;
