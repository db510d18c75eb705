#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "main_thread_channel_posix.h"
#include "thread_queue.h"

namespace plugin {
namespace {

using posix::MainThreadChannel;
using posix::PostedMessage;

constexpr int kQuit = 1;
// The companion's label window reads its owner from here: the host's window id, in decimal.
constexpr char kParentWindowVariable[] = "TESSALY_PARENT_WINDOW";
// How often the host may repaint while the loop has nothing else to do.
constexpr std::chrono::milliseconds kRepaintInterval(15);

class PosixModalWindow : public ModalWindow {
public:
    PosixModalWindow(HostWindowHandle parent, std::function<void()> repaint)
        : parent_(parent), repaint_(std::move(repaint)), channel_(MainThreadChannel::instance()) {
        // The label window must stay above the host's window while the job runs, as the
        // progress window's owner stays below it elsewhere. The companion is started by the
        // job thread with this process's environment, so the owner travels there, and the
        // command line and the pipe's messages stay as they are. Set here, on the main
        // thread, before the job thread exists.
        if (parent_) {
            if (const char* before = getenv(kParentWindowVariable))
                previous_ = std::string(before);
            const std::string id = std::to_string(
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(parent_)));
            setenv(kParentWindowVariable, id.c_str(), 1);
        }
    }

    ~PosixModalWindow() override {
        if (!parent_)
            return;
        if (previous_)
            setenv(kParentWindowVariable, previous_->c_str(), 1);
        else
            unsetenv(kParentWindowVariable);
    }

    void runLoop() override {
        if (ended_) {
            return;
        }
        PostedMessage message;
        for (;;) {
            channel_.take(message, repaint_, kRepaintInterval);
            if (message.target == target_ && message.kind == kQuit) {
                break;
            }
            // Anything else that was posted meanwhile is dropped, as the user's input is:
            // the host must not act on it while the job holds the document.
        }
    }

    void endLoop() override {
        if (ended_.exchange(true)) {
            return;
        }
        channel_.post({target_, kQuit, {}});
    }

private:
    HostWindowHandle parent_;
    std::optional<std::string> previous_;
    std::function<void()> repaint_;
    MainThreadChannel& channel_;
    const posix::Target target_ = posix::newTarget();
    std::atomic<bool> ended_{false};
};

}  // namespace

std::shared_ptr<ModalWindow> createModalWindow(HostWindowHandle parent,
                                               std::function<void()> repaint) {
    return std::make_shared<PosixModalWindow>(parent, std::move(repaint));
}

}  // namespace plugin
