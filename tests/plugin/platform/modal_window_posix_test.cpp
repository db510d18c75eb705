#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "loop_deadline.h"
#include "thread_queue.h"

namespace plugin {
namespace {

using namespace std::chrono_literals;
using test::runLoopWithDeadline;

constexpr auto kDeadline = 10s;

// The host repaints through the callback here; on Windows through its own paint messages.
TEST(ModalWindow, LetsTheHostRepaintWhileWaiting) {
    std::atomic<int> repaints{0};
    auto window = createModalWindow(nullptr, [&] { ++repaints; });
    runLoopWithDeadline(*window, [&] {
        const auto until = std::chrono::steady_clock::now() + kDeadline;
        while (repaints < 2 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(1ms);
        }
        window->endLoop();
    });
    EXPECT_GE(repaints, 2);
}

}  // namespace
}  // namespace plugin
