// One request and its answer through ServerConnection and LocalSocketServerImpl, against the
// raw AF_UNIX seqpacket round trip underneath. Both run in the same process on two threads,
// interleaved in batches so that both see the same machine state; the counter `ratio` is the
// pipe's time over the raw time (goal: at most 1.5).
//
// A round trip is mostly the wake-up of the other thread, which costs several times more when
// it sits on another CPU. The scheduler places threads as it likes, so both sides are pinned:
// the client to one CPU and the serving threads to the same CPU (argument 0) or to another
// one (argument 1), and the raw and the pipe pair always meet the same placement.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench_support.h"
#include "envelope.h"
#include "local_socket_server.h"
#include "server_connection.h"

namespace {

// The client takes the first of the CPUs this process may use.
using tessaly::bench::allowedCpu;
using tessaly::bench::pinThisThread;

// Pins the calling thread for the lifetime of this object.
class Pinned {
public:
    explicit Pinned(int cpu) {
        pthread_getaffinity_np(pthread_self(), sizeof saved, &saved);
        pinThisThread(cpu);
    }
    ~Pinned() { pthread_setaffinity_np(pthread_self(), sizeof saved, &saved); }

private:
    cpu_set_t saved;
};

// A real parameters request and the size of its answer, as in the live preview.
const std::string& requestBytes() {
    static const std::string bytes = fxpipe::pack_ParamsRequest(120.5, 80.25, fxpipe::Middle);
    return bytes;
}

const std::string& answerBytes() {
    static const std::string bytes = [] {
        fxpipe::ResponseParams params;
        params.set_flat(false);
        params.set_overlaps(false);
        params.set_circumference(378.5);
        return fxpipe::pack_Response(params);
    }();
    return bytes;
}

// The socket pair the transport is built on, with an echo on the far end.
class RawPair {
public:
    explicit RawPair(int cpu) {
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
            throw std::runtime_error("socketpair failed");
        echo = std::thread([fd = ends[1], cpu] {
            pinThisThread(cpu);
            char buffer[4096];
            for (;;) {
                const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0)
                    return;
                const std::string& answer = answerBytes();
                send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
        });
    }
    ~RawPair() {
        shutdown(ends[0], SHUT_RDWR);
        echo.join();
        close(ends[0]);
        close(ends[1]);
    }

    void roundTrip() {
        char buffer[4096];
        const std::string& request = requestBytes();
        send(ends[0], request.data(), request.size(), MSG_NOSIGNAL);
        benchmark::DoNotOptimize(recv(ends[0], buffer, sizeof buffer, 0));
    }

private:
    int ends[2] = {-1, -1};
    std::thread echo;
};

class FixedAnswer : public fxpipe::IServerCallback {
public:
    std::string process_MessageFromClient(const std::string&) override { return answerBytes(); }
};

// A server on its own thread serving this very process, which plays the started child.
class PipePair {
public:
    explicit PipePair(int cpu) : name("tessaly_bench_" + std::to_string(getpid())) {
        server = std::thread([this, cpu] {
            pinThisThread(cpu);
            fxpipe::ChildProcess self(fxpipe::kNoProcess, static_cast<std::uint32_t>(getpid()));
            fxpipe::LocalSocketServerImpl impl(name, callback);
            try {
                impl.connect(&self);
            } catch (...) {
            }
        });
        try {
            connection = tessaly::bench::connectWhenReady(name);
        } catch (...) {
            server.join();
            throw;
        }
    }
    ~PipePair() {
        try {
            connection->request(fxpipe::kCloseLine);
        } catch (const std::runtime_error&) {
        }
        server.join();
    }

    void roundTrip() { benchmark::DoNotOptimize(connection->request(requestBytes())); }

private:
    std::string name;
    FixedAnswer callback;
    std::thread server;
    std::unique_ptr<fxpipe::IServerConnection> connection;
};

int serverCpu(const benchmark::State& state) {
    return allowedCpu(state.range(0) == 0 ? 0 : 1);
}

void BM_RawSeqpacketRoundTrip(benchmark::State& state) {
    const Pinned client(allowedCpu(0));
    RawPair raw(serverCpu(state));
    for (auto _ : state)
        raw.roundTrip();
}
BENCHMARK(BM_RawSeqpacketRoundTrip)->ArgName("other_cpu")->Arg(0)->Arg(1);

void BM_PipeRequestRoundTrip(benchmark::State& state) {
    const Pinned client(allowedCpu(0));
    PipePair pipe(serverCpu(state));
    for (auto _ : state)
        pipe.roundTrip();
}
BENCHMARK(BM_PipeRequestRoundTrip)->ArgName("other_cpu")->Arg(0)->Arg(1);

// Each iteration is one batch of each kind; the counters give the mean time of one round trip
// of each and their ratio.
void BM_PipeOverRawRatio(benchmark::State& state) {
    const Pinned client(allowedCpu(0));
    RawPair raw(serverCpu(state));
    PipePair pipe(serverCpu(state));
    tessaly::bench::interleavedRatio(
        state, "pipe_ns", [&](int) { raw.roundTrip(); }, [&](int) { pipe.roundTrip(); }, 64);
}
BENCHMARK(BM_PipeOverRawRatio)->ArgName("other_cpu")->Arg(0)->Arg(1)->MinTime(1.0);

}  // namespace
