/*
 * Tests UpdateCheckerBridge against a user settings store that each test points at a fresh
 * temporary folder. The tests check the values read when nothing is stored, the values read from
 * the UpdateChecker keys after Settings writes them, the date of the last check written back
 * through the bridge, and an error passed to the shared logger and caught in a string stream.
 */
#include "app_update_checker_bridge.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include <QDate>
#include <QSettings>
#include <QTemporaryDir>

#include "logger.h"

namespace {

// Points the user's settings store at a folder of this test's own.
class UpdateBridge : public ::testing::Test {
protected:
    UpdateBridge() {
        // This runs before any test body, so every Settings or bridge built in the test reads and
        // writes only this empty folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    }

    QTemporaryDir dir;
};

TEST_F(UpdateBridge, ReadsTheApplicationAndDefaultsWhenNothingIsStored) {
    UpdateCheckerBridge bridge;
    EXPECT_EQ(bridge.applicationName(), "Tessaly");
    EXPECT_EQ(bridge.applicationVersion(), "1.5.1");
    EXPECT_FALSE(bridge.isBeta());
    EXPECT_FALSE(bridge.isDisabled());
    EXPECT_TRUE(bridge.notifyAboutUpdates());
    EXPECT_FALSE(bridge.includingBetas());
    EXPECT_FALSE(bridge.lastUpdateChecked().isValid());
}

TEST_F(UpdateBridge, ReadsAndWritesTheUsersSettings) {
    {
        Settings settings;
        settings.set("UpdateChecker/Disabled", true);
        settings.set("UpdateChecker/CheckForUpdates", false);
        settings.set("UpdateChecker/IncludingBetas", true);
    }
    UpdateCheckerBridge bridge;
    EXPECT_TRUE(bridge.isDisabled());
    EXPECT_FALSE(bridge.notifyAboutUpdates());
    EXPECT_TRUE(bridge.includingBetas());

    bridge.setLastUpdateChecked(QDate(2021, 3, 14));
    EXPECT_EQ(Settings().get("UpdateChecker/LastUpdateChecked", QDate()).toDate(),
              QDate(2021, 3, 14));
    // A second, fresh bridge reads the date back. This shows the date went to the store and was
    // not only held in the first bridge.
    EXPECT_EQ(UpdateCheckerBridge().lastUpdateChecked(), QDate(2021, 3, 14));
}

TEST_F(UpdateBridge, LogsErrorsAsErrorEntries) {
    std::ostringstream console;
    // The console is swapped for a string stream and put back two lines later, so later tests
    // print to standard output again.
    toolbox::logger::instance().set_console(console);
    UpdateCheckerBridge().logError(QString::fromUtf8("Error checking for updates: \xD0\xA1yclic"));
    toolbox::logger::instance().set_console(std::cout);

    // The logger adds the level and a newline, and passes the message's non-ASCII bytes through as
    // given.
    EXPECT_EQ(console.str(), "ERROR: Error checking for updates: \xD0\xA1yclic\n");
}

}  // namespace
