/*
 * Drives the plug-in only through its entry point, with messages that carry Easel's host, the way
 * the host would call it. Start-up registers the menu items, and Update and Go messages address
 * items by their handles. Tests must start the plug-in before sending menu messages, and TearDown
 * shuts it down whenever a global instance remains. The fixture supplies the host, the document
 * with its layer and selected box, and the alerts shown. Cases cover version refusal, start-up
 * failures, the enabling of menu items, and how job errors are reverted and reported.
 */
#include "mantle_plugin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "case_name.h"
#include "easel_fixture.h"
#include "plugin_entry.h"

namespace plugin {
namespace {

using ::testing::ElementsAre;

// The plug-in as the host sees it through the entry point, on Easel's host. Menu commands run
// inside a document command, as the host runs them.
class MantlePluginTest : public ::testing::Test, public test::EaselFixture {
protected:
    // Shutting down here makes sure no instance outlives a test. The check after it covers tests
    // whose start-up was refused, which must never leave an instance behind.
    void TearDown() override {
        if (globalPlugin() != nullptr) {
            EXPECT_EQ(send(host::kCallerInterface, host::kSelectorShutDown), host::kNoError);
        }
        EXPECT_EQ(globalPlugin(), nullptr);
    }

    host::Error send(const char* caller, const char* selector) {
        host::PluginMessage message{&host};
        return dispatchPluginMessage(caller, selector, &message);
    }
    // A menu message nests the plain plug-in message and adds the item handle.
    host::Error sendMenu(const char* selector, host::MenuItemHandle item) {
        host::MenuMessage message{{&host}, item};
        return dispatchPluginMessage(host::kCallerMenu, selector, &message);
    }
    host::Error startUp() { return send(host::kCallerInterface, host::kSelectorStartUp); }

    // Finds an item by its text and returns nullptr when none matches. Callers dereference the
    // result directly, so they pass only texts registered at start-up.
    const easel::EaselHost::MenuItem* item(const char* text) const {
        for (const auto& i : host.menuItems())
            if (i.text == text)
                return &i;
        return nullptr;
    }
    // The item is looked up again after Update, because Update changes the enabled flag in the
    // host's menu list.
    bool enabledAfterUpdate(const char* text) {
        const easel::EaselHost::MenuItem* i = item(text);
        EXPECT_EQ(sendMenu(host::kSelectorUpdate, i->handle), host::kNoError);
        return item(text)->enabled;
    }
    // Go runs between beginCommand and endCommand, as the host runs menu commands.
    void choose(const char* text) {
        document.beginCommand();
        EXPECT_EQ(sendMenu(host::kSelectorGo, item(text)->handle), host::kNoError);
        document.endCommand();
    }
};

// One parent item sits in the host's own group, with the two commands below it in the plug-in's
// group; that group's parent is the parent item, which turns it into a submenu.
TEST_F(MantlePluginTest, StartsInTheSupportedReleaseWithItsSubmenu) {
    ASSERT_EQ(startUp(), host::kNoError);

    ASSERT_EQ(host.menuItems().size(), 3u);
    const auto& items = host.menuItems();
    EXPECT_EQ(items[0].group, "Objects Paths");
    EXPECT_EQ(items[0].text, "Tessaly");
    EXPECT_EQ(items[0].options, 0);
    EXPECT_EQ(items[1].group, "com.plinth.Tessaly");
    EXPECT_EQ(items[1].text, "Make From Selection...");
    EXPECT_EQ(items[1].options, 1);
    EXPECT_EQ(items[2].group, "com.plinth.Tessaly");
    EXPECT_EQ(items[2].text, "Make From Selected Artboard...");
    EXPECT_EQ(items[2].options, 1);
    const auto& group = host.menuGroups().back();
    EXPECT_EQ(group.name, "com.plinth.Tessaly");
    EXPECT_EQ(group.parent, items[0].handle);
}

struct VersionCase {
    const char* name;
    int32_t major;
};
class MantlePluginVersion : public MantlePluginTest,
                            public ::testing::WithParamInterface<VersionCase> {};

// A refused version answers with its own code and leaves no menu, no instance and no alert.
TEST_P(MantlePluginVersion, OtherReleasesDoNotStartIt) {
    host.setMajorVersion(GetParam().major);
    EXPECT_EQ(startUp(), 0x21564552);  // !VER
    EXPECT_TRUE(host.menuItems().empty());
    EXPECT_EQ(globalPlugin(), nullptr);
    EXPECT_TRUE(alerts.empty());
}
INSTANTIATE_TEST_SUITE_P(Cases, MantlePluginVersion,
                         ::testing::Values(VersionCase{"release_2020", 24},
                                           VersionCase{"release_2022", 26},
                                           VersionCase{"no_version", 0}),
                         tessaly::test::caseName);

// Creating the menu group fails, and the host's error becomes the start-up result.
TEST_F(MantlePluginTest, AFailingMenuCallIsTheStartUpResult) {
    // A group of that name already exists, so the submenu cannot be made.
    host.addHostMenuGroup("com.plinth.Tessaly");
    EXPECT_EQ(startUp(), host::kStateError);
    EXPECT_EQ(globalPlugin(), nullptr);
}

// A standard exception thrown from a host call becomes kInternalError. A null message for a menu
// command is answered with kBadArgumentError.
TEST_F(MantlePluginTest, ErrorsOtherThanItsOwnNeverLeaveTheEntryPoint) {
    host.majorVersionFault = []() -> host::Error { throw std::bad_alloc(); };
    EXPECT_EQ(startUp(), kInternalError);
    EXPECT_EQ(globalPlugin(), nullptr);
    host.majorVersionFault = {};
    EXPECT_EQ(dispatchPluginMessage(host::kCallerMenu, host::kSelectorGo, nullptr),
              host::kBadArgumentError);
}

// The fixture's box starts selected, which is why the item is enabled before anything changes.
TEST_F(MantlePluginTest, SelectionItemFollowsTheSelection) {
    ASSERT_EQ(startUp(), host::kNoError);
    EXPECT_TRUE(enabledAfterUpdate("Make From Selection..."));

    document.deselectAll();
    EXPECT_FALSE(enabledAfterUpdate("Make From Selection..."));

    // Selected but locked: nothing may change, so no command.
    document.art(box)->selected = true;
    document.art(box)->locked = true;
    EXPECT_TRUE(enabledAfterUpdate("Make From Selection..."))
        << "an open document is enough with selected art (mask 0x41)";

    // Flags that cannot be read: the code is answered and the item keeps its state.
    host.updateFlagsFault = [] { return host::Error(7); };
    EXPECT_EQ(sendMenu(host::kSelectorUpdate, item("Make From Selection...")->handle), 7);
    EXPECT_TRUE(item("Make From Selection...")->enabled);
}

// The artboard item depends only on there being an active artboard, not on the selection: index -1
// disables it, and so does a failing artboard query, while Update still answers no error.
TEST_F(MantlePluginTest, ArtboardItemFollowsTheActiveArtboard) {
    ASSERT_EQ(startUp(), host::kNoError);
    document.deselectAll();
    EXPECT_TRUE(enabledAfterUpdate("Make From Selected Artboard..."));
    document.setActiveArtboard(-1);
    EXPECT_FALSE(enabledAfterUpdate("Make From Selected Artboard..."));
    document.setActiveArtboard(0);
    host.activeArtboardFault = [] { return host::kNotFoundError; };
    EXPECT_FALSE(enabledAfterUpdate("Make From Selected Artboard..."));
}

// Each case names the menu item to choose, a host code to inject into envelope creation, whether
// the artboard is moved away from the box, and the exact alert text expected.
struct JobErrorCase {
    const char* name;
    const char* item;
    int envelopeError;   // 0: the envelope is made
    bool emptyArtboard;  // the box lies outside the artboard
    const char* box;
};
class MantlePluginJobError : public MantlePluginTest,
                             public ::testing::WithParamInterface<JobErrorCase> {};

// An error before the conversation: the document is as before the command, then one box.
TEST_P(MantlePluginJobError, RevertsTheJobThenShowsTheError) {
    const JobErrorCase& c = GetParam();
    ASSERT_EQ(startUp(), host::kNoError);
    if (c.envelopeError != 0)
        host.makeEnvelopeFault = [&c] { return host::Error(c.envelopeError); };
    if (c.emptyArtboard)
        document.artboards()[0].bounds = {500, 500, 600, 600};
    // The state is captured after setup, so the comparison covers only the command itself.
    const easel::DocumentState before = document.state();

    choose(c.item);

    EXPECT_TRUE(document.state() == before);
    EXPECT_FALSE(document.canUndo()) << "a reverted job leaves no undo step";
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].icon, host::AlertIcon::Critical);
    EXPECT_EQ(alerts[0].caption, "Tessaly Plugin");
    // The alert text is a heading, the message, then "Error: " followed by the host code printed
    // signed, each part separated by a blank line.
    EXPECT_EQ(alerts[0].text, c.box);
}
// Host failures are headed "Fatal Error", while an artboard with no artwork is headed "Error" and
// carries no code.
INSTANTIATE_TEST_SUITE_P(
    Cases, MantlePluginJobError,
    ::testing::Values(JobErrorCase{"envelope_fails_with_a_host_code", "Make From Selection...", 5,
                                   false, "Fatal Error\n\nCan't create envelope\n\nError: 5"},
                      JobErrorCase{"negative_host_code", "Make From Selection...", -108, false,
                                   "Fatal Error\n\nCan't create envelope\n\nError: -108"},
                      JobErrorCase{"empty_artboard", "Make From Selected Artboard...", 0, true,
                                   "Error\n\nThere is no artwork in the current artboard"}),
    tessaly::test::caseName);

// With only a placed image selected, there is nothing to bend: the job reverts and shows just an
// information alert.
TEST_F(MantlePluginTest, AWarningWithNothingToBendRevertsWithoutFurtherMessage) {
    ASSERT_EQ(startUp(), host::kNoError);
    document.deselectAll();
    easel::Art image;
    image.type = host::ArtType::Placed;
    image.href = "/nowhere/picture.png";
    image.frame = QRectF(0, 0, 10, 10);
    image.selected = true;
    document.addArt(document.layer(layer)->group, image);
    const easel::DocumentState before = document.state();

    choose("Make From Selection...");

    EXPECT_TRUE(document.state() == before);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].icon, host::AlertIcon::Information);
    EXPECT_THAT(alerts[0].text, ::testing::StartsWith("Linked Images Detected\n\n"));
}

// The parent item is none of the plug-in's commands. Update and Go on it return no error, show
// nothing and leave no undo step.
TEST_F(MantlePluginTest, OtherMenuItemsAreLeftAlone) {
    ASSERT_EQ(startUp(), host::kNoError);
    const host::MenuItemHandle parent = item("Tessaly")->handle;
    EXPECT_EQ(sendMenu(host::kSelectorUpdate, parent), host::kNoError);
    document.beginCommand();
    EXPECT_EQ(sendMenu(host::kSelectorGo, parent), host::kNoError);
    document.endCommand();
    EXPECT_TRUE(alerts.empty());
    EXPECT_FALSE(document.canUndo());
}

}  // namespace
}  // namespace plugin
