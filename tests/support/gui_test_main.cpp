// GoogleTest's main with a widgets application around it, for tests that show windows and
// QML scenes. Scenes are drawn by Qt Quick's software renderer, so no test needs OpenGL, and
// without a platform chosen the windows are offscreen (the build lists the tests with no
// display at all).

#include <gtest/gtest.h>

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Quillmoor");
    QApplication::setApplicationName("Tessaly");
    QApplication::setApplicationVersion("1.5.1");
    return RUN_ALL_TESTS();
}
