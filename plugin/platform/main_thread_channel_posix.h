#pragma once

// The main thread's message channel: what the plug-in's windows get from the system's message
// queue elsewhere. It keeps the same semantics:
//  - send() from another thread blocks until the main thread has handled the message, and the
//    main thread handles sent messages only while it takes messages (inside a loop, or in
//    dispatchPending());
//  - post() only queues; a posted message is handled when a loop takes it, and a loop may
//    discard what it does not want (the progress loop discards everything but its own quit).
// One channel per process; its main thread is the thread that first used it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace plugin::posix {

// Identifies the receiver of posted messages. Never reused within a process, so a message left
// behind by one window cannot be taken for another's.
using Target = uint64_t;
Target newTarget();

struct PostedMessage {
    Target target = 0;              // whose message it is; loops filter on it
    int kind = 0;                   // the target's own message code
    std::function<void()> handler;  // what handling the message does
};

class MainThreadChannel {
public:
    static MainThreadChannel& instance();

    bool onMainThread() const { return std::this_thread::get_id() == mainThread_; }

    // Runs `handler` on the main thread and returns when it has run. On the main thread it runs
    // at once.
    void send(const std::function<void()>& handler);

    void post(PostedMessage message);

    // Main thread: handles every sent message, then takes the next posted message into `out`.
    // While nothing is posted it calls `idle` right after handling sent messages and every
    // `idleInterval` while none come, and keeps handling sent messages.
    void take(PostedMessage& out, const std::function<void()>& idle,
              std::chrono::milliseconds idleInterval);

    // Main thread: handles sent messages and every posted one in order. For the times no loop
    // runs.
    void dispatchPending();

private:
    MainThreadChannel();
    struct Sent;
    void runSentLocked(std::unique_lock<std::mutex>& lock);

    const std::thread::id mainThread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Sent*> sent_;
    std::deque<PostedMessage> posted_;
};

}  // namespace plugin::posix
