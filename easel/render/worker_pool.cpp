#include "worker_pool.h"

#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace easel {

namespace {

QThreadPool& pool() {
    // Never destroyed: threads still winding down at exit must find it whole.
    static QThreadPool* shared = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(workerCount());
        return p;
    }();
    return *shared;
}

// What the threads of one call share: the next job to take and how many helpers still run.
struct Shared {
    const std::function<void(int)>* job = nullptr;
    int count = 0;
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;

    void work() {
        for (int k = next++; k < count; k = next++)
            (*job)(k);
    }
};

class Helper : public QRunnable {
public:
    explicit Helper(Shared& shared) : shared_(shared) { setAutoDelete(false); }
    void run() override {
        shared_.work();
        std::lock_guard<std::mutex> lock(shared_.mutex);
        if (--shared_.running == 0)
            shared_.done.notify_all();
    }

private:
    Shared& shared_;
};

}  // namespace

int workerCount() {
    return std::max(1, QThread::idealThreadCount());
}

void runInParallel(int count, const std::function<void(int)>& job) {
    if (count <= 0)
        return;
    Shared shared;
    shared.job = &job;
    shared.count = count;
    const int helpers = std::min(count, workerCount()) - 1;
    std::vector<std::unique_ptr<Helper>> started;
    for (int k = 0; k < helpers; ++k) {
        started.push_back(std::make_unique<Helper>(shared));
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            ++shared.running;
        }
        pool().start(started.back().get());
    }
    shared.work();
    // Helpers that never got a thread have nothing left to do.
    for (const auto& helper : started) {
        if (pool().tryTake(helper.get())) {
            std::lock_guard<std::mutex> lock(shared.mutex);
            --shared.running;
        }
    }
    std::unique_lock<std::mutex> lock(shared.mutex);
    shared.done.wait(lock, [&] { return shared.running == 0; });
}

}  // namespace easel
