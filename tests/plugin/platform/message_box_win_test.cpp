// The plug-in's message boxes are real system boxes: a helper thread finds the box, reads it
// and presses its button, as a user would.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "message_box.h"
#include "native_text.h"
#include "wait_until.h"

namespace plugin {
namespace {

using namespace std::chrono_literals;

// The dialog class of message boxes, and the id of their text.
constexpr const wchar_t* kDialogClass = L"#32770";
constexpr int kTextId = 0xFFFF;

struct SeenBox {
    bool found = false;
    std::string text;
};

// Waits for the box titled "Tessaly Plugin", reads its text and presses OK.
std::future<SeenBox> answerTheBox() {
    return std::async(std::launch::async, [] {
        SeenBox seen;
        HWND box = nullptr;
        if (tessaly::test::waitUntil(
                [&] { return (box = FindWindowW(kDialogClass, L"Tessaly Plugin")) != nullptr; },
                10s)) {
            wchar_t text[512] = {};
            GetDlgItemTextW(box, kTextId, text, 512);
            seen.found = true;
            seen.text = native::narrow(text);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
        return seen;
    });
}

TEST(WinMessageBox, ShowsTheTextUnderThePluginsCaptionUntilClosed) {
    auto error = answerTheBox();
    showErrorMessage("Error running Tessaly plugin", "Can't create new process");
    const SeenBox seenError = error.get();
    EXPECT_TRUE(seenError.found);
    EXPECT_EQ(seenError.text, "Error running Tessaly plugin\n\nCan't create new process");

    auto info = answerTheBox();
    showInfoMessage("Warning", "Linked images stay flat: «ü»");
    const SeenBox seenInfo = info.get();
    EXPECT_TRUE(seenInfo.found);
    EXPECT_EQ(seenInfo.text, "Warning\n\nLinked images stay flat: «ü»");
}

}  // namespace
}  // namespace plugin
