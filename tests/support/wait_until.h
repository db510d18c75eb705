#pragma once

// Waiting in tests, always with a deadline: a condition that never comes true, a pipe that
// never appears or a child that never ends fails the test instead of hanging it. Needs no Qt,
// so the platform layer's tests and the peer programs use it on both systems.

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace tessaly::test {

// How long a test waits for something that takes milliseconds when all is well: long enough
// for a loaded machine, short enough that a hang is reported well inside CTest's own timeout.
inline constexpr std::chrono::milliseconds kWaitLimit = std::chrono::seconds(20);

// Asks `done` every `every` until it answers true or `limit` has passed, and returns its last
// answer. `done` runs on the calling thread.
template <typename Done>
bool waitUntil(Done&& done, std::chrono::milliseconds limit = kWaitLimit,
               std::chrono::milliseconds every = std::chrono::milliseconds(5)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(every);
    }
}

// Calls `attempt` until it returns without throwing: the way a client connects to a pipe its
// server may not have made yet. A std::runtime_error for which `worthRetrying` answers true
// is tried again until `limit` has passed; any other, or the last one, is returned as its
// text. Returns nothing on success.
template <typename Attempt, typename WorthRetrying>
std::optional<std::string> retryUntil(Attempt&& attempt, WorthRetrying&& worthRetrying,
                                      std::chrono::milliseconds limit = kWaitLimit) {
    std::optional<std::string> failure;
    waitUntil(
        [&] {
            try {
                attempt();
                failure.reset();
                return true;
            } catch (const std::runtime_error& e) {
                failure = e.what();
                return !worthRetrying(*failure);
            }
        },
        limit);
    return failure;
}

}  // namespace tessaly::test
