// GoogleTest's main with a Qt application around it, for tests of QObjects that use timers,
// queued calls and the application's identity.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests at build time happens without the test preset's environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Quillmoor");
    QCoreApplication::setApplicationName("Tessaly");
    QCoreApplication::setApplicationVersion("1.5.1");
    return RUN_ALL_TESTS();
}
