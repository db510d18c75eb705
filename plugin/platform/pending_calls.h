#pragma once

// The queue's pending calls, in arrival order, behind one plain mutex: what the queue of each
// platform keeps until the main thread runs them.

#include <functional>
#include <list>
#include <mutex>

namespace plugin {

class PendingCalls {
public:
    // Any thread.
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

}  // namespace plugin
