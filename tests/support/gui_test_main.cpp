// GoogleTest's main with a widgets application around it, for tests that show windows and
// QML scenes. Scenes are drawn by Qt Quick's software renderer, so no test needs OpenGL, and
// windows go to Qt's minimal platform whatever the environment says: no display is needed
// (the build lists the tests without one), and unlike the offscreen platform it does not
// leak its screen at exit, which the sanitizer build would report as a failure. Its one
// screen is 240 x 320 and it has no cursor to move.

#include <gtest/gtest.h>

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "minimal");
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Quillmoor");
    QApplication::setApplicationName("Tessaly");
    QApplication::setApplicationVersion("1.5.1");
    return RUN_ALL_TESTS();
}
