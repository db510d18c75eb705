/*
 * Checks how a box's text is built from a heading and a message, and that while a host is set
 * every box becomes a host alert under the plug-in's caption. The second test sets the host, shows
 * two boxes, clears the host and shows a third, so the order of the setMessageBoxHost calls
 * decides which boxes the fixture records.
 */
#include "message_box.h"

#include <gtest/gtest.h>

#include "easel_fixture.h"

namespace plugin {
namespace {

// The blank line is added only when both parts are non-empty: "Error" with "" gives "Error", not
// "Error\n\n".
TEST(MessageBox, TextJoinsHeadingAndMessageWithAnEmptyLine) {
    const struct {
        const char* heading;
        const char* message;
        const char* text;
    } cases[] = {
        {"Error", "", "Error"},
        {"", "Something went wrong", "Something went wrong"},
        {"Error", "Something went wrong", "Error\n\nSomething went wrong"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(messageBoxText(c.heading, c.message), c.text)
            << "heading \"" << c.heading << "\", message \"" << c.message << "\"";
    }
}

TEST(MessageBox, BoxesAreTheHostsAlertsUnderThePluginsCaption) {
    test::EaselFixture easel;
    setMessageBoxHost(&easel.host);
    showErrorMessage("Fatal Error", "Can't create envelope\n\nError: 5");
    showInfoMessage("Warning", "Linked images stay flat");
    setMessageBoxHost(nullptr);
    // With no host set, this box never reaches the fixture, which is why two alerts are expected
    // rather than three.
    showErrorMessage("Error", "to standard error only");

    ASSERT_EQ(easel.alerts.size(), 2u);
    EXPECT_EQ(easel.alerts[0].icon, host::AlertIcon::Critical);
    EXPECT_EQ(easel.alerts[0].caption, "Tessaly Plugin");
    // The message's own blank line is kept unchanged after the joining one.
    EXPECT_EQ(easel.alerts[0].text, "Fatal Error\n\nCan't create envelope\n\nError: 5");
    EXPECT_EQ(easel.alerts[1].icon, host::AlertIcon::Information);
    EXPECT_EQ(easel.alerts[1].caption, "Tessaly Plugin");
}

}  // namespace
}  // namespace plugin
