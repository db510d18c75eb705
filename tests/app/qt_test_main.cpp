// GoogleTest's main with a Qt application around it, for tests of QObjects that use timers,
// queued calls and the application's identity. A core application is enough: no test here
// shows a window, and none needs a display.

#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Quillmoor");
    QCoreApplication::setApplicationName("Tessaly");
    QCoreApplication::setApplicationVersion("1.5.1");
    return RUN_ALL_TESTS();
}
