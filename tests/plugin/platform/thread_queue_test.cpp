#include "thread_queue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loop_deadline.h"

namespace plugin {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// What ran, in order, and on which thread. Written from the main thread only, except where a
// test says otherwise.
struct Journal {
    std::mutex mutex;
    std::vector<std::string> entries;
    std::thread::id mainThread = std::this_thread::get_id();

    std::function<void()> record(std::string entry) {
        return [this, entry] {
            std::lock_guard<std::mutex> lock(mutex);
            entries.push_back(std::this_thread::get_id() == mainThread ? entry
                                                                       : entry + " off main");
        };
    }
    std::vector<std::string> read() {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }
};

using test::runLoopWithDeadline;

TEST(ThreadQueue, WaitingCallRunsOnTheMainThreadDuringTheLoop) {
    Journal journal;
    auto queue = createThreadQueue();
    auto window = createModalWindow(nullptr, {});

    runLoopWithDeadline(*window, [&] {
        queue->call(journal.record("first"), true);
        queue->call(journal.record("second"), true);
        journal.record("returned")();
        queue->call([&] { window->endLoop(); }, true);
    });

    EXPECT_THAT(journal.read(), ElementsAre("first", "second", "returned off main"));
}

TEST(ThreadQueue, CallsNotWaitedForRunOnlyWithTheNextCallMessage) {
    Journal journal;
    auto queue = createThreadQueue();
    auto window = createModalWindow(nullptr, {});

    runLoopWithDeadline(*window, [&] {
        // Once this has run the loop is running: a loop ended before it started would leave
        // the call messages for whoever takes messages next.
        queue->call([] {}, true);
        queue->call(journal.record("a"), false);
        queue->call(journal.record("b"), false);
        queue->call(journal.record("c"), false);
        window->endLoop();
    });
    EXPECT_TRUE(journal.read().empty()) << "posted calls must wait for a call message";

    // The next call message runs the whole batch, in order, then the new call.
    queue->call(journal.record("d"), true);
    EXPECT_THAT(journal.read(), ElementsAre("a", "b", "c", "d"));

    // The three call messages posted earlier now find an empty list.
    dispatchPendingCalls();
    EXPECT_THAT(journal.read(), ElementsAre("a", "b", "c", "d"));
}

TEST(ThreadQueue, DestroyingTheQueueRunsPendingCallsFirst) {
    Journal journal;
    auto queue = createThreadQueue();
    queue->call(journal.record("pending"), false);
    queue.reset();
    EXPECT_THAT(journal.read(), ElementsAre("pending"));

    // Dropped by another thread: the calls still run, on the main thread, at its next dispatch.
    queue = createThreadQueue();
    queue->call(journal.record("pending elsewhere"), false);
    std::thread([q = std::move(queue)]() mutable { q.reset(); }).join();
    dispatchPendingCalls();
    EXPECT_THAT(journal.read(), ElementsAre("pending", "pending elsewhere"));
}

TEST(ModalWindow, EndedTwiceLeavesNothingForTheNextLoop) {
    auto first = createModalWindow(nullptr, {});
    first->endLoop();
    first->endLoop();
    first->runLoop();  // already ended: returns at once
    first.reset();

    // A later window's loop must not take the earlier window's quit for its own: it still runs
    // a waiting call before its own end arrives.
    Journal journal;
    auto queue = createThreadQueue();
    auto second = createModalWindow(nullptr, {});
    runLoopWithDeadline(*second, [&] {
        queue->call(journal.record("ran in the loop"), true);
        second->endLoop();
    });
    EXPECT_THAT(journal.read(), ElementsAre("ran in the loop"));
}

}  // namespace
}  // namespace plugin
