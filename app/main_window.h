#pragma once

// The one top-level window of the window modes: a fixed-size frame around the QML scene of
// the run mode, which remembers its place on screen between runs, one place per mode.
//
// GUI thread only. Shared by the job controller (its `window` property) and, while the event
// loop runs, by the start-up code; it must be gone before the application object is.

#include <QMainWindow>
#include <QRect>
#include <QString>
#include <QUrl>

#include <memory>

#include "run_mode.h"

class QWindow;

class QmlWidget;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // A window for `mode` whose scene sees `app` as "app". `app` must outlive the window.
    MainWindow(RunMode mode, QObject* app);
    // Stores the window's position unless it is minimised, maximised or full screen, or was
    // never initialised.
    ~MainWindow() override;

    // Places the window where it was last time, loads the scene (whose start-up code runs
    // before this returns) and sets the title. Called once, before the window is shown;
    // errors of the scene go to Qt's warnings.
    void initialize();

    // Fixes the window's size at w x h: the scene calls this with its own size once loaded.
    // A window that was centred because no screen showed its stored place is centred again.
    Q_INVOKABLE void resize(int w, int h);
    using QMainWindow::resize;

    // The scene of the mode, its title and the settings key of its position.
    static QUrl sceneSource(RunMode mode);
    static QString title(RunMode mode);
    static QString positionKey(RunMode mode);

    // `r` if some screen shows more than 2500 square pixels of it, else `r` centred on the
    // primary screen.
    static QRect clampToScreens(const QRect& r);
    // `r` moved so that its centre is the primary screen's.
    static QRect centredOnPrimaryScreen(const QRect& r);

    // The widget showing the scene; null until initialize.
    QmlWidget* qmlWidget() const { return qmlWidget_; }

    // The host editor's window that the label window stays above, as a dialog above its
    // owner: named by the plug-in in TESSALY_PARENT_WINDOW (a native window id in decimal)
    // when it starts the label window; null without one, or when the id cannot be used.
    QWindow* ownerWindow() const { return owner_.get(); }

signals:
    // Once, when the scene's first frame has been painted.
    void firstFrameShown();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Logs "Main window is shown" once the scene's first frame is painted.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restorePosition();
    void createScene();
    void updateTitle();
    void savePosition();
    void attachToOwner();

    RunMode mode_;
    QObject* app_;
    QmlWidget* qmlWidget_ = nullptr;  // owned by the window as its central widget
    bool placed_ = false;
    bool centred_ = false;  // placed in the middle: no screen showed the stored place
    std::unique_ptr<QWindow> owner_;
};
