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

#if defined(__SANITIZE_ADDRESS__)
// Qt Quick's software renderer (Qt 5.15) never frees the textures it makes for images: the
// render context's cache and the image's texture factory hold each other. Those leaks, and
// nothing else, are left out of the leak report; naming their frames needs the full stack
// of every allocation, which the fast unwinder cannot walk through Qt's libraries.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:QSGRenderContext::textureForFactory\n"
           "leak:QQuickTextureFactory::textureFactoryForImage\n"
           "leak:QQuickImage::updatePaintNode\n";
}
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // With its fonts: a scene test may look for text drawn.
    qputenv("QT_QPA_PLATFORM", "minimal:enable_fonts");
    // The label scene starts an update check: through a proxy that refuses at once, it never
    // leaves this machine, not even for a name lookup.
    qputenv("https_proxy", "http://127.0.0.1:9");
    qputenv("http_proxy", "http://127.0.0.1:9");
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Quillmoor");
    QApplication::setApplicationName("Tessaly");
    QApplication::setApplicationVersion("1.5.1");
    return RUN_ALL_TESTS();
}
