// The progress loop against a real host window: while a job runs, the host's window keeps
// painting, its input is dropped, and the queue's waiting calls run.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "loop_deadline.h"
#include "thread_queue.h"
#include "wait_until.h"

namespace plugin {
namespace {

using namespace std::chrono_literals;
using test::runLoopWithDeadline;

std::atomic<int> paints{0};
std::atomic<int> inputs{0};

LRESULT CALLBACK hostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            ++paints;
            return 0;
        }
        case WM_KEYDOWN:
        case WM_CHAR:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            ++inputs;
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The host's main window: visible, so that it gets paint messages.
class HostWindow {
public:
    HostWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = hostProcedure;
        windowClass.lpszClassName = L"TessalyTestHostWindow";
        RegisterClassW(&windowClass);
        hwnd = CreateWindowExW(0, windowClass.lpszClassName, L"Host", WS_OVERLAPPEDWINDOW, 0, 0,
                               200, 200, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        UpdateWindow(hwnd);
        dispatchPendingCalls();
        paints = 0;
        inputs = 0;
    }
    ~HostWindow() { DestroyWindow(hwnd); }

    HWND hwnd = nullptr;
};

bool waitFor(const std::atomic<int>& counter, int atLeast) {
    return tessaly::test::waitUntil([&] { return counter >= atLeast; }, 10s, 1ms);
}

TEST(WinModalWindow, KeepsThePaintAndDropsTheInputOfTheHost) {
    HostWindow host;
    ASSERT_NE(host.hwnd, nullptr);
    auto queue = createThreadQueue();
    auto window = createModalWindow(host.hwnd, {});
    bool ranOnMain = false;
    const DWORD mainThread = GetCurrentThreadId();

    runLoopWithDeadline(*window, [&] {
        PostMessageW(host.hwnd, WM_KEYDOWN, 'A', 0);
        PostMessageW(host.hwnd, WM_CHAR, 'a', 0);
        PostMessageW(host.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
        PostMessageW(host.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
        InvalidateRect(host.hwnd, nullptr, FALSE);
        EXPECT_TRUE(waitFor(paints, 1)) << "the host was not repainted during the loop";
        queue->call([&] { ranOnMain = GetCurrentThreadId() == mainThread; }, true);
        window->endLoop();
    });

    EXPECT_TRUE(ranOnMain);
    EXPECT_GE(paints, 1);
    // Nothing of the input reaches the host, not even after the loop.
    dispatchPendingCalls();
    EXPECT_EQ(inputs, 0);
}

TEST(WinModalWindow, AQuitLeftForAnEarlierWindowDoesNotEndTheLoop) {
    // The first window's quit is never taken by its own loop (it ended before looping).
    auto first = createModalWindow(nullptr, {});
    first->endLoop();
    first.reset();

    auto queue = createThreadQueue();
    auto second = createModalWindow(nullptr, {});
    std::atomic<bool> ran{false};
    runLoopWithDeadline(*second, [&] {
        std::this_thread::sleep_for(50ms);
        queue->call([&] { ran = true; }, true);
        second->endLoop();
    });
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace plugin
