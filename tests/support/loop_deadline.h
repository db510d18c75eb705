#pragma once

// Runs the progress loop on the test's main thread against a job on another thread, with a
// deadline: a loop that is never ended fails the test instead of hanging it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "thread_queue.h"

namespace plugin::test {

inline constexpr auto kLoopDeadline = std::chrono::seconds(30);

inline void runLoopWithDeadline(ModalWindow& window, std::function<void()> job) {
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        const auto until = std::chrono::steady_clock::now() + kLoopDeadline;
        while (!done && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!done) {
            ADD_FAILURE() << "the loop did not end in time";
            window.endLoop();
        }
    });
    std::thread worker(std::move(job));
    window.runLoop();
    done = true;
    watchdog.join();
    // A worker still blocked in a waiting call needs the main thread once more.
    auto joined = std::async(std::launch::async, [&] { worker.join(); });
    const auto until = std::chrono::steady_clock::now() + kLoopDeadline;
    while (joined.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        if (std::chrono::steady_clock::now() >= until) {
            ADD_FAILURE() << "the job did not end in time";
            std::abort();  // a thread stuck in the job cannot be joined
        }
        dispatchPendingCalls();
    }
}

}  // namespace plugin::test
