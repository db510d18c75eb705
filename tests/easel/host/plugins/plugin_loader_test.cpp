/*
 * Tests PluginLoader on a temporary Plug-ins folder that SetUp fills. It holds real modules copied
 * from the paths in the TINY_* macros, a file that is no module, links to a module elsewhere, to
 * an already present module and to a missing file, and a non-.aip file. The host's alert handler
 * keeps texts captioned "tiny", so `told` lists, in order, every message the modules received. The
 * loader's log callback stores its line for each file in `log`. Each test loads the folder, then
 * checks which modules stayed, the log, menu updates and runs, and shutdown order.
 */
#include "plugin_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace easel {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class TempFolder {
public:
    // mkdtemp replaces the X's in place, hence the writable buffer. On failure path stays empty,
    // which SetUp asserts against.
    TempFolder() {
        std::string pattern = "/tmp/easel-plugins-test-XXXXXX";
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// A Plug-ins folder with one module of every kind, and a host that records what the modules
// tell it (each tiny module reports every message it gets as an alert).
class PluginLoaderTest : public ::testing::Test {
protected:
    // The letter prefixes give each file the place in the order that the expected modules and
    // messages assume.
    void SetUp() override {
        ASSERT_FALSE(temp.path.empty());
        plugins = temp.path / "Plug-ins";
        fs::create_directories(plugins);
        fs::create_directories(temp.path / "elsewhere");
        fs::copy_file(TINY_GOOD, plugins / "a_good.aip");
        std::ofstream(plugins / "b_broken.aip") << "not a module at all\n";
        fs::copy_file(TINY_NO_ENTRY, plugins / "c_no_entry.aip");
        fs::copy_file(TINY_REFUSES, plugins / "d_refuses.aip");
        fs::copy_file(TINY_SECOND, temp.path / "elsewhere/second.aip");
        // A link to a valid module stored outside the folder; it loads and keeps the link's own
        // name.
        fs::create_symlink(temp.path / "elsewhere/second.aip", plugins / "e_link.aip");
        fs::create_symlink(plugins / "a_good.aip", plugins / "f_same_again.aip");
        // Points at a file never created.
        fs::create_symlink(temp.path / "elsewhere/gone.aip", plugins / "g_dangling.aip");
        std::ofstream(plugins / "readme.txt") << "not a plug-in\n";

        // The run test later checks this document's command state.
        host.setDocument(&document);
        host.setAlertHandler(
            [this](plugin::host::AlertIcon, const QString& caption, const QString& text) {
                // Only the tiny modules' alerts are recorded, so other alerts do not disturb the
                // expected message lists.
                if (caption == "tiny")
                    told.push_back(text.toStdString());
            });
    }

    // Returns the first log line containing the name, or a marker that reads clearly in a
    // mismatch. f_same_again's line also names a_good.aip, so a_good's lookup relies on its own
    // line coming first.
    std::string logFor(const char* file) const {
        for (const std::string& line : log)
            if (line.find(file) != std::string::npos)
                return line;
        return "(no line)";
    }
    // First menu item whose text matches exactly, or null when none does.
    const EaselHost::MenuItem* item(const char* text) const {
        for (const auto& i : host.menuItems())
            if (i.text == text)
                return &i;
        return nullptr;
    }

    // Declaration order matters: temp is built first and removed last, and loader comes after host
    // and log, so its callback never outlives the vector it fills.
    TempFolder temp;
    fs::path plugins;
    Document document;
    EaselHost host;
    std::vector<std::string> told;
    std::vector<std::string> log;
    PluginLoader loader{host, [this](const QString& line) { log.push_back(line.toStdString()); }};
};

// Two load: a_good and the e_link link. d_refuses was sent its start (it appears in told) but
// answered with an error, so it is not kept.
TEST_F(PluginLoaderTest, SkipsEveryBrokenModuleWithALineAndLoadsTheRest) {
    EXPECT_EQ(loader.loadFolder(QString::fromStdString(plugins.string())), 2);

    ASSERT_EQ(loader.modules().size(), 2u);
    EXPECT_THAT(loader.modules()[0].file.toStdString(), HasSubstr("a_good.aip"));
    EXPECT_THAT(loader.modules()[1].file.toStdString(), HasSubstr("e_link.aip"));
    EXPECT_THAT(
        told, ElementsAre("start Tiny Command", "start Refusing Command", "start Second Command"));

    EXPECT_THAT(logFor("a_good.aip"), HasSubstr("loaded"));
    EXPECT_THAT(logFor("b_broken.aip"), HasSubstr("skipped: it cannot be loaded"));
    EXPECT_THAT(logFor("c_no_entry.aip"), HasSubstr("skipped: it does not export PluginMain"));
    // The refusing module's error code appears in its line.
    EXPECT_THAT(logFor("d_refuses.aip"), HasSubstr("skipped: it did not start (error '!VER')"));
    EXPECT_THAT(logFor("e_link.aip"), HasSubstr("loaded"));
    // A link to a file already loaded is recognised as the same module and named by the earlier
    // file.
    EXPECT_THAT(
        logFor("f_same_again.aip"),
        AllOf(HasSubstr("skipped: it is the module already loaded as"), HasSubstr("a_good.aip")));
    EXPECT_THAT(logFor("g_dangling.aip"), HasSubstr("skipped: its link points to"));
    EXPECT_EQ(logFor("readme.txt"), "(no line)");

    // A plug-in that gave up keeps nothing usable in the menus.
    ASSERT_NE(item("Refusing Command"), nullptr);
    // Its item, added before it refused, remains listed but disabled, and running it fails.
    EXPECT_FALSE(item("Refusing Command")->enabled);
    EXPECT_FALSE(loader.runMenuCommand("Refusing Command"));
}

// The tiny module alternates enable and disable on each update. updateMenus is update 1 (enabled).
// A run first updates: update 2 disables, so go is never sent. Update 3 enables, and go then runs
// inside a command that is closed afterwards.
TEST_F(PluginLoaderTest, MenuCommandsAreUpdatedFirstAndRunAsOneCommand) {
    loader.loadFolder(QString::fromStdString(plugins.string()));
    told.clear();

    loader.updateMenus();
    EXPECT_THAT(told, ElementsAre("update Tiny Command", "update Second Command"));
    EXPECT_TRUE(item("Tiny Command")->enabled);
    told.clear();

    // The tiny module disables its item on every other update: a disabled item does not run.
    EXPECT_FALSE(loader.runMenuCommand("Tiny Command"));
    EXPECT_THAT(told, ElementsAre("update Tiny Command"));
    told.clear();
    EXPECT_TRUE(loader.runMenuCommand("Tiny Command"));
    EXPECT_THAT(told, ElementsAre("update Tiny Command", "go Tiny Command in a command"));
    EXPECT_FALSE(document.inCommand());

    // Text no item carries runs nothing and reports false.
    EXPECT_FALSE(loader.runMenuCommand("No Such Command"));
}

// Modules are shut down in reverse start order: Second started after Tiny, so it goes first. After
// that the list is empty and no message reaches any module.
TEST_F(PluginLoaderTest, ShutsDownLastStartedFirstAndSendsNothingAfter) {
    loader.loadFolder(QString::fromStdString(plugins.string()));
    told.clear();
    loader.shutDown();
    EXPECT_THAT(told, ElementsAre("shut down Second Command", "shut down Tiny Command"));
    EXPECT_TRUE(loader.modules().empty());
    told.clear();
    EXPECT_FALSE(loader.runMenuCommand("Tiny Command"));
    loader.updateMenus();
    EXPECT_THAT(told, IsEmpty());
}

// A folder that does not exist loads 0 modules and logs exactly one line saying so.
TEST(PluginLoaderFolder, AMissingFolderLoadsNothing) {
    EaselHost host;
    std::vector<std::string> log;
    PluginLoader loader(host, [&](const QString& line) { log.push_back(line.toStdString()); });
    EXPECT_EQ(loader.loadFolder("/nonexistent/Plug-ins"), 0);
    EXPECT_THAT(log, ElementsAre(HasSubstr("No plug-ins folder")));
}

// Unset or non-numeric values give 25 and a number is taken as given; unsetting at the end keeps
// other tests on the default.
TEST(PluginLoaderFolder, VersionSettingDefaultsToTheRelease2021) {
    unsetenv("EASEL_MAJOR_VERSION");
    EXPECT_EQ(majorVersionSetting(), 25);
    setenv("EASEL_MAJOR_VERSION", "26", 1);
    EXPECT_EQ(majorVersionSetting(), 26);
    setenv("EASEL_MAJOR_VERSION", "newest", 1);
    EXPECT_EQ(majorVersionSetting(), 25);
    unsetenv("EASEL_MAJOR_VERSION");
}

}  // namespace
}  // namespace easel
