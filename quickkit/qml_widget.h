#pragma once

// A QML scene in a widget, with the PlinthUI control modules importable by the scene and the
// scene's root item sized to the widget.
//
// GUI thread only. Loading a local or resource scene with setSource is synchronous: the
// scene's Component.onCompleted code has run when setSource returns.

#include <QQuickWidget>

class QQmlEngine;

namespace quickkit {

// Makes "import PlinthUI 2.1" and "import PlinthUI.Composite 2.1" resolve in `engine`.
// QmlWidget does this for its own engine; other engines (tests, tools) call it themselves.
void addImportPaths(QQmlEngine& engine);

}  // namespace quickkit

class QmlWidget : public QQuickWidget {
    Q_OBJECT

public:
    // `engine` is shared with the caller, who keeps it alive longer than the widget; null
    // gives the widget an engine of its own, destroyed with it.
    explicit QmlWidget(QQmlEngine* engine = nullptr, QWidget* parent = nullptr);
    ~QmlWidget() override;
};
