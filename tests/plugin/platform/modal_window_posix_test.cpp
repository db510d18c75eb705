#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "loop_deadline.h"
#include "wait_until.h"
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
        tessaly::test::waitUntil([&] { return repaints >= 2; }, kDeadline, 1ms);
        window->endLoop();
    });
    EXPECT_GE(repaints, 2);
}

}  // namespace
}  // namespace plugin
