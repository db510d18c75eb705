#include <atomic>

#include "main_thread_channel_posix.h"
#include "pending_calls.h"
#include "thread_queue.h"

namespace plugin {
namespace {

using posix::MainThreadChannel;
using posix::PostedMessage;

constexpr int kFunctionCall = 1;

class PosixThreadQueue : public ThreadQueue {
public:
    PosixThreadQueue() : channel_(MainThreadChannel::instance()) {}

    ~PosixThreadQueue() override {
        // Pending calls still run before the list goes, and always on the main thread.
        if (channel_.onMainThread()) {
            pending_->runAll();
        } else {
            auto pending = pending_;
            channel_.post({target_, kFunctionCall, [pending] { pending->runAll(); }});
        }
    }

    void call(std::function<void()> function, bool wait) override {
        pending_->append(std::move(function));
        auto pending = pending_;
        if (wait) {
            channel_.send([pending] { pending->runAll(); });
        } else {
            channel_.post({target_, kFunctionCall, [pending] { pending->runAll(); }});
        }
    }

private:
    MainThreadChannel& channel_;
    const posix::Target target_ = posix::newTarget();
    // Shared with the call messages in flight, so that it outlives the queue object until the
    // last of them has been handled.
    std::shared_ptr<PendingCalls> pending_ = std::make_shared<PendingCalls>();
};

}  // namespace

std::shared_ptr<ThreadQueue> createThreadQueue() {
    return std::make_shared<PosixThreadQueue>();
}

void dispatchPendingCalls() {
    MainThreadChannel::instance().dispatchPending();
}

}  // namespace plugin
