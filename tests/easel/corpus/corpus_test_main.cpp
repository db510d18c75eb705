// GoogleTest's main inside a QGuiApplication: Easel's reader and renderer need one for fonts
// and images. Qt's minimal platform needs no display, and with enable_fonts it reads the
// fonts through fontconfig as a desktop session would.

#include <gtest/gtest.h>

#include <QGuiApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "minimal:enable_fonts");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
