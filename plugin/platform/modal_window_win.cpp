#include <windows.h>

#include <atomic>

#include "thread_queue.h"
#include "window_base_win.h"

namespace plugin {
namespace {

struct WinModalWindowType {
    static constexpr const wchar_t* className = L"WinModalWindowClassName";
};

// The hidden progress window. Its loop takes every message of the thread: messages sent from
// other threads (the queue's waiting calls) run inside GetMessageW itself, paint messages are
// dispatched so that the host keeps drawing, and everything else (the user's input above
// all) is dropped while the job holds the document.
class WinModalWindow : public ModalWindow, public win::WindowBase<WinModalWindowType> {
public:
    explicit WinModalWindow(HostWindowHandle parent)
        : WindowBase(L"Work in progress", 100, 100, static_cast<HWND>(parent)),
          parent_(static_cast<HWND>(parent)) {}

    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    void runLoop() override {
        if (ended_) {
            return;
        }
        MSG message;
        for (;;) {
            const BOOL got = GetMessageW(&message, nullptr, 0, 0);
            if (got == -1) {
                break;
            }
            if (got == 0) {
                if (message.hwnd == hwnd) {
                    break;
                }
                // The host's own quit is kept for the host's loop; a quit left behind for an
                // earlier progress window ends nothing.
                if (message.hwnd == nullptr) {
                    PostQuitMessage(static_cast<int>(message.wParam));
                    break;
                }
                continue;
            }
            if (message.hwnd == hwnd || message.message == WM_PAINT) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        if (parent_ != nullptr) {
            SwitchToThisWindow(parent_, FALSE);
            SetFocus(parent_);
        }
    }

    void endLoop() override {
        if (ended_.exchange(true)) {
            return;
        }
        PostMessageW(hwnd, WM_QUIT, 0, 0);
    }

private:
    HWND parent_;
    std::atomic<bool> ended_{false};
};

}  // namespace

std::shared_ptr<ModalWindow> createModalWindow(HostWindowHandle parent, std::function<void()>) {
    return std::make_shared<WinModalWindow>(parent);
}

}  // namespace plugin
