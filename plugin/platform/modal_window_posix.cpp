#include <atomic>
#include <chrono>

#include "main_thread_channel_posix.h"
#include "thread_queue.h"

namespace plugin {
namespace {

using posix::MainThreadChannel;
using posix::PostedMessage;

constexpr int kQuit = 1;
// How often the host may repaint while the loop has nothing else to do.
constexpr std::chrono::milliseconds kRepaintInterval(15);

class PosixModalWindow : public ModalWindow {
public:
    PosixModalWindow(HostWindowHandle parent, std::function<void()> repaint)
        : parent_(parent), repaint_(std::move(repaint)), channel_(MainThreadChannel::instance()) {}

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
    [[maybe_unused]] HostWindowHandle parent_;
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
