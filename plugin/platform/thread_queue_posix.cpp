#include <atomic>
#include <list>
#include <mutex>

#include "main_thread_channel_posix.h"
#include "thread_queue.h"

namespace plugin {
namespace {

using posix::MainThreadChannel;
using posix::PostedMessage;

constexpr int kFunctionCall = 1;

// The pending calls. Shared with the call messages in flight, so that it outlives the queue
// object until the last of them has been handled.
class PendingCalls {
public:
    void append(std::function<void()> function) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(std::move(function));
    }

    // Main thread. The whole batch runs under the lock, so calls never interleave and a call
    // message that comes late finds an empty list instead of running anything twice.
    void runAll() {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& call : calls_) {
            call();
        }
        calls_.clear();
    }

private:
    std::mutex mutex_;
    std::list<std::function<void()>> calls_;
};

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
