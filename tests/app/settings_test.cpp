/*
 * Tests Settings against the native QSettings store, redirected to a temporary folder, and checks
 * the release data AboutPresenter publishes. The fixture redirects the store before any Settings
 * object exists, so all objects within one test share a single file, which storeText then reads
 * back raw. The tests cover how booleans are stored and announced, round trips between separate
 * objects, defaults for missing keys, and the removal of one key or of a whole group.
 */
#include "settings.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QPoint>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "about_presenter.h"

namespace {

// Points the user's settings store at a folder of this test's own.
class SettingsStore : public ::testing::Test {
protected:
    SettingsStore() {
        // setPath only affects QSettings objects created after the call, so it runs in the
        // constructor, before any test body makes a Settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    }

    QString storeText() const {
        // The path joins the organization and application names that the test main sets.
        QFile file(dir.filePath("Quillmoor/Tessaly.conf"));
        // If the file is missing, open fails and readAll yields an empty string, so the contains
        // checks fail instead of crashing.
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    QTemporaryDir dir;
};

TEST_F(SettingsStore, BooleansAreStoredAsNumbersButAnnouncedAsBooleans) {
    {
        Settings settings;
        QSignalSpy changed(&settings, &Settings::changed);
        settings.set("UpdateChecker/CheckForUpdates", false);
        settings.set("UpdateChecker/IncludingBetas", true);

        ASSERT_EQ(changed.count(), 2);
        EXPECT_EQ(changed[0][0].toString(), "UpdateChecker/CheckForUpdates");
        // The signal announces a bool, even though the store keeps 0 or 1, as the checks further
        // down show.
        EXPECT_EQ(changed[0][1].type(), QVariant::Bool);
        EXPECT_EQ(changed[0][1].toBool(), false);

        const QVariant stored = settings.get("UpdateChecker/CheckForUpdates", true);
        EXPECT_EQ(stored.toInt(), 0);
        EXPECT_FALSE(stored.toBool());
        EXPECT_EQ(settings.get("UpdateChecker/IncludingBetas", false).toInt(), 1);
    }
    const QString text = storeText();
    EXPECT_TRUE(text.contains("CheckForUpdates=0")) << text.toStdString();
    EXPECT_TRUE(text.contains("IncludingBetas=1")) << text.toStdString();
}

TEST_F(SettingsStore, OtherValuesRoundTripAndMissingKeysGiveTheDefault) {
    Settings writer;
    writer.set("PluginWindowPos", QPoint(120, -40));
    writer.set("OpenGLDriver", "angle-d3d11");
    writer.set("UpdateChecker/LastUpdateChecked", QDate(2021, 3, 14));

    // The reader sees the writer's values while the writer is still alive, since both objects use
    // the same store.
    Settings reader;  // another object on the same store
    EXPECT_EQ(reader.get("PluginWindowPos", QPoint(50, 50)).toPoint(), QPoint(120, -40));
    EXPECT_EQ(reader.get("OpenGLDriver", "").toString(), "angle-d3d11");
    EXPECT_EQ(reader.get("UpdateChecker/LastUpdateChecked", QDate()).toDate(), QDate(2021, 3, 14));
    EXPECT_EQ(reader.get("InstallerWindowPos", QPoint(50, 50)), QVariant(QPoint(50, 50)));
    // A missing key gives back the default exactly as passed, even a null QVariant.
    EXPECT_EQ(reader.get("Missing", QVariant()), QVariant());
}

TEST_F(SettingsStore, RemovingAFolderTakesEveryKeyInside) {
    Settings settings;
    for (const char* key : {"UpdateChecker/CheckForUpdates", "UpdateChecker/IncludingBetas",
                            "UpdateChecker/Disabled", "UpdateChecker/LastUpdateChecked"}) {
        settings.set(key, true);
    }
    settings.set("OpenGLDriver", "software");
    // Every key under the group goes, while the top-level OpenGLDriver stays.
    settings.removeFolder("UpdateChecker");

    EXPECT_EQ(settings.get("UpdateChecker/CheckForUpdates", "default"), QVariant("default"));
    EXPECT_EQ(settings.get("UpdateChecker/LastUpdateChecked", "default"), QVariant("default"));
    EXPECT_EQ(settings.get("OpenGLDriver", ""), QVariant("software"));

    settings.removeValue("OpenGLDriver");
    EXPECT_EQ(settings.get("OpenGLDriver", "auto"), QVariant("auto"));
}

TEST(AboutPresenter, PublishesTheReleaseData) {
    AboutPresenter about;
    // The version matches the one that the test main gives the application.
    EXPECT_EQ(about.property("version").toString(), "1.5.1");
    EXPECT_EQ(about.property("betaVersion").toBool(), false);
    EXPECT_EQ(about.property("year").toInt(), 2021);
}

}  // namespace
