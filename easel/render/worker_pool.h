#pragma once

// Work split into numbered jobs, done on every core of the machine.

#include <functional>

namespace easel {

// How many threads runInParallel works on at most: QThread::idealThreadCount(), at least 1.
int workerCount();

// Calls job(0) .. job(count - 1), each exactly once, on the calling thread and on the threads
// of a pool shared by the whole program, taking jobs in order as threads come free; returns
// once every job has returned. A job may call runInParallel itself: the calling thread never
// waits for a job that has not started, so a busy pool only makes the work serial.
void runInParallel(int count, const std::function<void(int)>& job);

}  // namespace easel
