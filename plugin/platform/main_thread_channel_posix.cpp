#include "main_thread_channel_posix.h"

#include <atomic>
#include <exception>

namespace plugin::posix {

struct MainThreadChannel::Sent {
    const std::function<void()>* handler;
    bool done = false;
    std::exception_ptr error;
};

Target newTarget() {
    static std::atomic<Target> last{0};
    return ++last;
}

MainThreadChannel& MainThreadChannel::instance() {
    // Never destroyed: a detached job thread may still be on its way out of its last send (or
    // dropping its share of a queue, which posts) while the process runs its exit handlers.
    static MainThreadChannel* const channel = new MainThreadChannel;
    return *channel;
}

MainThreadChannel::MainThreadChannel() : mainThread_(std::this_thread::get_id()) {}

void MainThreadChannel::send(const std::function<void()>& handler) {
    if (onMainThread()) {
        handler();
        return;
    }
    Sent sent{&handler, false, nullptr};
    std::unique_lock<std::mutex> lock(mutex_);
    sent_.push_back(&sent);
    wake_.notify_all();
    wake_.wait(lock, [&] { return sent.done; });
    if (sent.error) {
        std::rethrow_exception(sent.error);
    }
}

void MainThreadChannel::post(PostedMessage message) {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back(std::move(message));
    wake_.notify_all();
}

void MainThreadChannel::runSentLocked(std::unique_lock<std::mutex>& lock) {
    while (!sent_.empty()) {
        Sent* sent = sent_.front();
        sent_.pop_front();
        lock.unlock();
        try {
            (*sent->handler)();
        } catch (...) {
            sent->error = std::current_exception();
        }
        lock.lock();
        sent->done = true;
        // Every sender waits on the same condition; each checks its own flag.
        wake_.notify_all();
    }
}

void MainThreadChannel::take(PostedMessage& out, const std::function<void()>& idle,
                             std::chrono::milliseconds idleInterval) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        const bool ran = !sent_.empty();
        runSentLocked(lock);
        if (!posted_.empty()) {
            out = std::move(posted_.front());
            posted_.pop_front();
            return;
        }
        // Right after sent calls (which may have changed what the host shows) and then once
        // an interval while nothing comes, so that a change reaches the screen at once.
        const bool woken = !ran && wake_.wait_for(lock, idleInterval, [&] {
            return !sent_.empty() || !posted_.empty();
        });
        if (!woken && idle) {
            lock.unlock();
            idle();
            lock.lock();
        }
    }
}

void MainThreadChannel::dispatchPending() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        runSentLocked(lock);
        if (posted_.empty()) {
            return;
        }
        PostedMessage message = std::move(posted_.front());
        posted_.pop_front();
        lock.unlock();
        if (message.handler) {
            message.handler();
        }
        lock.lock();
    }
}

}  // namespace plugin::posix
