// How long the label window takes to show its scene, against a bare Qt Quick widget program
// (bare_quick_app) started the same way in the same run: each is started with
// start_ChildProcess and timed until it says "Main window is shown" on standard output, then
// stopped, and whatever it left running has ended. Tessaly is served as the plug-in would serve it
// (artwork 300 x 120 pt in a millimetre document), in a temporary folder and settings of its own.
// The two run in pairs, which one goes first alternating from pair to pair, so that both see the
// same state of the machine. Counters, medians over the pairs (a spread is the interquartile
// range over the median):
//   bare_ms, bare_spread      the bare program
//   label_ms, label_spread    Tessaly
//   ratio, ratio_spread       Tessaly over the bare program, pair by pair
//   ratio_lo, ratio_hi        the lowest and the highest pair's ratio
//   bare_cpu_ms, label_cpu_ms the processor time each had used by then, all threads together,
//                             which a loaded machine disturbs less than the time to the window
// With TESSALY_BASELINE naming another build's Tessaly, each turn times that one too, and
// `baseline_ms`, `baseline_cpu_ms`, `baseline_ratio` (that one over the bare program) and
// `over_baseline` (this build over that one, turn by turn) compare the two builds under the
// same load. Run it the way the window is to be measured,
// for example
//
//   xvfb-run -a -s "-screen 0 1280x900x24" build/release/bench/startup_bench
//   QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software build/release/bench/startup_bench

#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include "child_process.h"
#include "fake_plugin.h"
#include "local_socket_server.h"
#include "private_environment.h"
#include "summary.h"

namespace {

using tessaly::bench::summarise;
using tessaly::bench::Summary;
using Clock = std::chrono::steady_clock;

class Job : public fxpipe::IServerCallback {
public:
    std::string process_MessageFromClient(const std::string& message) override {
        return plugin_(fxpipe::unpack_Request(message));
    }

private:
    tessaly::test::FakePlugin::Handler plugin_ = tessaly::test::sensiblePlugin(300);
};

// Waits (at most 10 s) until the programs that a stopped child left running have ended, so
// that the next start does not share the machine with them. They are ours to wait for, as
// this process is made their subreaper.
void awaitOrphans() {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        const pid_t pid = ::waitpid(-1, nullptr, WNOHANG);
        if (pid < 0 && errno == ECHILD)
            return;
        if (pid <= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Waits until `child` has ended, at most `limit`; true if it has.
bool awaitEnd(fxpipe::ChildProcess& child, Clock::duration limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (child.isRunning()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Asks `child` to end, and kills it if it has not after 10 s: a program that hangs on its way
// out must not hang the measurement with it.
void stop(fxpipe::ChildProcess& child, const std::string& program) {
    const auto pid = static_cast<pid_t>(child.processId);
    ::kill(pid, SIGTERM);
    if (awaitEnd(child, std::chrono::seconds(10)))
        return;
    ::kill(pid, SIGKILL);
    if (!awaitEnd(child, std::chrono::seconds(10)))
        throw std::runtime_error(program + " did not end when killed");
}

// User and system time in clock ticks, from a /proc stat file ("pid (name) state ... utime
// stime ..."); 0 if it cannot be read.
double statTicks(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = file.readAll();
    // The name may hold spaces and parentheses; the fields after it may not.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toDouble() + fields.value(12).toDouble();
}

// The processor time that process `pid` has had so far, in milliseconds: what the scheduler
// counts for each of its threads, in nanoseconds, and for threads that have already ended (a
// helper thread of the start) what the process's clock ticks hold beyond its live threads'.
double processorMs(pid_t pid) {
    const QString tasks = QString("/proc/%1/task").arg(pid);
    double liveNs = 0, liveTicks = 0;
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks + "/" + task + "/schedstat");
        if (schedstat.open(QIODevice::ReadOnly))
            liveNs += schedstat.readLine().split(' ').value(0).toDouble();
        liveTicks += statTicks(tasks + "/" + task + "/stat");
    }
    const double endedTicks =
        std::max(0.0, statTicks(QString("/proc/%1/stat").arg(pid)) - liveTicks);
    return liveNs / 1e6 + endedTicks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// One start of a program: how long it took to say that its window is shown, and how much
// processor time it had used by then.
struct Start {
    Clock::duration shown{};
    double processorMs = 0;
};

// Starts `program` with its standard output into a pipe of ours, and times it until it says
// that its window is shown. Stops it afterwards and waits for it to end.
Start timeToShown(const std::string& program, const std::vector<std::string>& arguments,
                  const std::function<void(fxpipe::ChildProcess*)>& serve = {}) {
    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    // The child inherits our standard output: make it the pipe while it is started.
    const int saved = ::dup(STDOUT_FILENO);
    std::fflush(stdout);
    const Clock::time_point start = Clock::now();
    ::dup2(out[1], STDOUT_FILENO);
    std::unique_ptr<fxpipe::ChildProcess> child;
    try {
        child = fxpipe::start_ChildProcess(program, arguments, "");
    } catch (...) {
        ::dup2(saved, STDOUT_FILENO);
        throw;
    }
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(out[1]);

    std::future<void> served;
    if (serve)
        served = std::async(std::launch::async, [&] { serve(child.get()); });

    std::string seen;
    Clock::time_point shown{};
    double processor = 0;
    const Clock::time_point deadline = start + std::chrono::seconds(30);
    while (shown == Clock::time_point{} && Clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        seen.append(buffer, static_cast<std::size_t>(n));
        if (seen.find("Main window is shown") != std::string::npos) {
            shown = Clock::now();
            processor = processorMs(static_cast<pid_t>(child->processId));
        }
    }
    stop(*child, program);
    if (served.valid())
        served.wait();
    awaitOrphans();
    ::close(out[0]);
    if (shown == Clock::time_point{})
        throw std::runtime_error(program + " never showed its window; it said:\n" + seen);
    return {shown - start, processor};
}

Start labelWindow(const std::string& program, int turn) {
    Job job;
    const std::string name = "tessaly_pipe_startup_bench_" + std::to_string(turn);
    fxpipe::LocalSocketServerImpl server(name, job);
    server.create_Pipe();
    return timeToShown(program, {"--pipe=" + name}, [&](fxpipe::ChildProcess* child) {
        try {
            server.connect(child);
        } catch (const std::exception&) {
            // The conversation ends when Tessaly is stopped.
        }
    });
}

Start bareWindow() {
    return timeToShown(BARE_QUICK_APP, {});
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Sets the counters `median` and `spread` to the summary of `values`.
void report(benchmark::State& state, const std::string& median, const std::string& spread,
            const std::vector<double>& values) {
    const Summary s = summarise(values);
    state.counters[median] = s.median;
    state.counters[spread] = s.spread;
}

void BM_LabelWindowShownOverBareQuickWidget(benchmark::State& state) {
    QTemporaryDir dir;
    tessaly::test::usePrivateFolders(dir.path());
    // Tessaly starts helpers of its own (the OpenGL probe, once its window is shown), which
    // outlive it when it is stopped at that moment.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const std::string baseline = qEnvironmentVariable("TESSALY_BASELINE").toStdString();

    // Once each before timing: the first start of a program reads it from disk.
    bareWindow();
    labelWindow(TESSALY_EXECUTABLE, -1);
    if (!baseline.empty())
        labelWindow(baseline, -2);

    std::vector<double> bare, label, ratio, bareCpu, labelCpu, base, baseCpu, baseRatio, overBase;
    int turn = 0;
    for (auto _ : state) {
        // Whichever runs first in a pair may find the machine in another state (caches just
        // filled, a neighbour's burst just ending): each goes first every other turn.
        const bool bareFirst = turn % 2 == 0;
        Start b, l, o;
        if (bareFirst)
            b = bareWindow();
        l = labelWindow(TESSALY_EXECUTABLE, 2 * turn);
        if (!baseline.empty())
            o = labelWindow(baseline, 2 * turn + 1);
        if (!bareFirst)
            b = bareWindow();
        ++turn;
        bare.push_back(ms(b.shown));
        label.push_back(ms(l.shown));
        ratio.push_back(label.back() / bare.back());
        bareCpu.push_back(b.processorMs);
        labelCpu.push_back(l.processorMs);
        if (!baseline.empty()) {
            base.push_back(ms(o.shown));
            baseCpu.push_back(o.processorMs);
            baseRatio.push_back(base.back() / bare.back());
            overBase.push_back(label.back() / base.back());
        }
    }
    report(state, "bare_ms", "bare_spread", bare);
    report(state, "label_ms", "label_spread", label);
    report(state, "ratio", "ratio_spread", ratio);
    state.counters["ratio_lo"] = *std::min_element(ratio.begin(), ratio.end());
    state.counters["ratio_hi"] = *std::max_element(ratio.begin(), ratio.end());
    report(state, "bare_cpu_ms", "bare_cpu_spread", bareCpu);
    report(state, "label_cpu_ms", "label_cpu_spread", labelCpu);
    if (!baseline.empty()) {
        report(state, "baseline_ms", "baseline_spread", base);
        report(state, "baseline_cpu_ms", "baseline_cpu_spread", baseCpu);
        report(state, "baseline_ratio", "baseline_ratio_spread", baseRatio);
        report(state, "over_baseline", "over_baseline_spread", overBase);
    }
}
BENCHMARK(BM_LabelWindowShownOverBareQuickWidget)->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace
