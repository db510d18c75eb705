#pragma once

// What the benchmarks that talk through the pipe share.

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "server_connection.h"

namespace tessaly::bench {

// The CPUs this process may use, as it started: a pinned thread, and every thread it starts,
// sees only its own CPU afterwards.
inline const cpu_set_t kAllowedCpus = [] {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    return allowed;
}();

// The `index`-th of the CPUs this process may use, in order; -1 when there are fewer.
inline int allowedCpu(int index) {
    int seen = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &kAllowedCpus) && seen++ == index)
            return cpu;
    }
    return -1;
}

// Keeps the calling thread on `cpu`; -1 leaves it where it is. Best effort: a machine that
// refuses keeps the thread where the scheduler puts it.
inline void pinThisThread(int cpu) {
    if (cpu < 0)
        return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    (void)pthread_setaffinity_np(pthread_self(), sizeof one, &one);
}

// Keeps the calling thread on one of the CPUs this process may use (the `processor`-th,
// modulo their number), so that the parties of a measured exchange neither wander between
// processors nor share one by chance.
inline void pinToProcessor(int processor) {
    pinThisThread(allowedCpu(processor % std::max(1, CPU_COUNT(&kAllowedCpus))));
}

// Connects to the pipe `name`, waiting for its server to create it, for at most ten seconds.
inline std::unique_ptr<fxpipe::IServerConnection> connectWhenReady(const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        try {
            return fxpipe::create_ServerConnection(name);
        } catch (const std::runtime_error&) {
            if (std::chrono::steady_clock::now() > deadline)
                throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

// Times `raw` and `measured` (each called with a running turn number) in interleaved batches
// of `batch` calls,
// so that both see the same state of the machine, and reports the mean time of one call of
// each, in nanoseconds, as the counters "raw_ns" and `measuredName`, and their ratio.
template <typename Raw, typename Measured>
void interleavedRatio(benchmark::State& state, const char* measuredName, Raw raw, Measured measured,
                      int batch = 16) {
    using Clock = std::chrono::steady_clock;
    Clock::duration rawTime{};
    Clock::duration measuredTime{};
    int turn = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < batch; ++i)
            raw(turn + i);
        const auto middle = Clock::now();
        for (int i = 0; i < batch; ++i)
            measured(turn + i);
        const auto end = Clock::now();
        turn += batch;
        rawTime += middle - start;
        measuredTime += end - middle;
    }
    const double calls = static_cast<double>(state.iterations()) * batch;
    const double rawNs = std::chrono::duration<double, std::nano>(rawTime).count() / calls;
    const double measuredNs =
        std::chrono::duration<double, std::nano>(measuredTime).count() / calls;
    state.counters["raw_ns"] = rawNs;
    state.counters[measuredName] = measuredNs;
    state.counters["ratio"] = measuredNs / rawNs;
}

}  // namespace tessaly::bench
