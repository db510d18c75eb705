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

// Keeps the calling thread on one processor (modulo the processors there are), so that the
// parties of a measured exchange neither wander between processors nor share one by chance.
inline void pinToProcessor(int processor) {
    const int count = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor % count, &set);
    // Best effort: a machine that refuses keeps the threads where the scheduler puts them.
    (void)pthread_setaffinity_np(pthread_self(), sizeof set, &set);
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
