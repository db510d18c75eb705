#include <windows.h>

#include "pending_calls.h"
#include "thread_queue.h"
#include "window_base_win.h"

namespace plugin {
namespace {

struct TessalyQueuedWindowType {
    static constexpr const wchar_t* className = L"TessalyQueuedWindowClassName";
};

// Registered once, on the main thread, before any other thread can reach a queue.
UINT functionCallMessage = 0;
UINT windowFreeMessage = 0;

// The queue's message-only window and the pending calls. Other threads only append to the
// list and send or post messages; everything else happens on the window's (main) thread.
class QueueWindow : public win::WindowBase<TessalyQueuedWindowType> {
public:
    QueueWindow() : WindowBase(L"", 0, 0, HWND_MESSAGE) {
        if (functionCallMessage == 0) {
            functionCallMessage = RegisterWindowMessageW(L"ThreadSyncFunctionCall");
            windowFreeMessage = RegisterWindowMessageW(L"ThreadSyncWindowFree");
        }
    }

    void append(std::function<void()> function) { pending_.append(std::move(function)); }
    void runPending() { pending_.runAll(); }

    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == functionCallMessage) {
            runPending();
            return 0;
        }
        if (message == windowFreeMessage) {
            // Calls whose own message a progress loop dropped still run before the list goes.
            runPending();
            delete reinterpret_cast<QueueWindow*>(lParam);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

private:
    PendingCalls pending_;
};

class WinThreadQueue : public ThreadQueue {
public:
    WinThreadQueue() : window_(new QueueWindow), mainThread_(GetCurrentThreadId()) {}

    ~WinThreadQueue() override {
        // The window dies on its own thread, after every pending call has run.
        if (GetCurrentThreadId() == mainThread_) {
            window_->runPending();
            delete window_;
        } else {
            PostMessageW(window_->hwnd, windowFreeMessage, 0, reinterpret_cast<LPARAM>(window_));
        }
    }

    void call(std::function<void()> function, bool wait) override {
        window_->append(std::move(function));
        if (wait) {
            SendMessageW(window_->hwnd, functionCallMessage, 0, 0);
        } else {
            PostMessageW(window_->hwnd, functionCallMessage, 0, 0);
        }
    }

private:
    QueueWindow* window_;
    const DWORD mainThread_;
};

}  // namespace

std::shared_ptr<ThreadQueue> createThreadQueue() {
    return std::make_shared<WinThreadQueue>();
}

void dispatchPendingCalls() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace plugin
