// One parameters request of a label job end to end, against the raw AF_UNIX seqpacket round
// trip underneath. The request goes through the real transport, onto the host's main thread
// through the call queue, through checkCone, the rebuilt 16 x 8 mesh and its layout in Easel's
// document, and its answer comes back the same way; the request counts as done once the host
// has also repainted the preview, as Easel's canvas does first for a new mesh: the artwork's
// flat picture bent through the mesh into a 900 x 700 frame.
//
// Three threads play the three parties: this benchmark's thread is the companion, a server
// thread is the plug-in's job thread, and a "host" thread sits in the progress loop as the
// host's main thread does. The counter `ratio` of BM_ParamsOverRawRatio is the request's time
// over the raw round trip's, both measured in the same run, interleaved in batches. Each
// party has a processor of its own (pinned), and every benchmark reports the median of its
// repetitions.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench_support.h"
#include "communicator.h"
#include "document.h"
#include "easel_host.h"
#include "envelope.h"
#include "image_warp.h"
#include "label_job.h"
#include "local_socket_server.h"
#include "renderer.h"
#include "server_connection.h"
#include "thread_queue.h"
#include "warp.h"

namespace {

// A 144 x 72 point rectangle, selected, on the document's one layer.
void addSelectedBox(easel::Document& document) {
    const easel::LayerId layer = document.addLayer("Layer 1");
    easel::Art box;
    box.type = plugin::host::ArtType::Path;
    box.closed = true;
    box.selected = true;
    for (const QPointF& p : {QPointF(0, 0), QPointF(144, 0), QPointF(144, 72), QPointF(0, 72)})
        box.anchors.push_back({p, p, p, true});
    document.addArt(document.layer(layer)->group, box);
}

// Two cones in turn, so that every request really changes the mesh.
const std::string& paramsRequest(int turn) {
    static const std::string a = fxpipe::pack_ParamsRequest(120.5, 80.25, fxpipe::Middle);
    static const std::string b = fxpipe::pack_ParamsRequest(110.0, 90.0, fxpipe::Top);
    return turn % 2 == 0 ? a : b;
}

// The socket pair the transport is built on, with an echo of a params-sized answer.
class RawPair {
public:
    RawPair() {
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
            throw std::runtime_error("socketpair failed");
        echo = std::thread([fd = ends[1]] {
            // Where the plug-in's job thread answers in the measured exchange.
            tessaly::bench::pinToProcessor(1);
            fxpipe::ResponseParams params;
            params.set_flat(false);
            params.set_overlaps(false);
            params.set_circumference(378.5);
            params.set_error("");
            const std::string answer = fxpipe::pack_Response(params);
            char buffer[4096];
            while (recv(fd, buffer, sizeof buffer, 0) > 0)
                send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        });
    }
    ~RawPair() {
        shutdown(ends[0], SHUT_RDWR);
        echo.join();
        close(ends[0]);
        close(ends[1]);
    }

    void roundTrip(int turn) {
        char buffer[4096];
        const std::string& request = paramsRequest(turn);
        send(ends[0], request.data(), request.size(), MSG_NOSIGNAL);
        benchmark::DoNotOptimize(recv(ends[0], buffer, sizeof buffer, 0));
    }

private:
    int ends[2] = {-1, -1};
    std::thread echo;
};

// A label job on a 144 x 72 point box in Easel's document, served to this process.
class LiveJob {
public:
    LiveJob() : name("tessaly_job_bench_" + std::to_string(getpid())) {
        std::promise<void> ready;
        host = std::thread([this, &ready] {
            tessaly::bench::pinToProcessor(2);
            hostMain(ready);
        });
        ready.get_future().get();
        connection = tessaly::bench::connectWhenReady(name);
    }
    ~LiveJob() {
        try {
            connection->request(fxpipe::kCloseLine);
        } catch (const std::runtime_error&) {
        }
        host.join();
    }

    // Returns once the answer is in and the host has repainted the new preview.
    void request(int turn) {
        const int before = repaints.load();
        benchmark::DoNotOptimize(connection->request(paramsRequest(turn)));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (repaints.load() == before) {
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("the host never repainted");
            std::this_thread::yield();
        }
    }

private:
    // The host's main thread: builds the job, then loops until the job thread has ended.
    void hostMain(std::promise<void>& ready) {
        easel::Document document;
        easel::EaselHost easelHost;
        easelHost.setDocument(&document);
        addSelectedBox(document);
        document.beginCommand();

        plugin::LabelJob job;
        plugin::createEnvelope(easelHost, job, true);
        // The preview's repaint, as the canvas paints a changed mesh before the exact bend.
        const easel::Art* envelope = document.art(easel::EaselHost::idOf(job.envelope));
        const easel::Rect bounds = document.bounds(envelope->contents);
        QImage flat(QSize(216, 108), QImage::Format_ARGB32_Premultiplied);
        flat.fill(Qt::transparent);
        {
            QPainter painter(&flat);
            painter.setTransform(easel::areaToDevice(bounds, QSizeF(flat.size())));
            easel::renderArt(document, envelope->contents, painter);
        }
        QImage frame(QSize(900, 700), QImage::Format_ARGB32_Premultiplied);
        const QTransform view =
            easel::areaToDevice(easel::Rect{-200, -300, 344, 172}, QSizeF(frame.size()));
        easel::Mesh shown;
        auto repaint = [&] {
            const easel::Mesh& mesh = document.art(envelope->meshArt)->mesh;
            if (mesh == shown)
                return;
            shown = mesh;
            frame.fill(Qt::white);
            easel::warpImage(flat, bounds, easel::MeshMap(shown, bounds), view, frame);
            ++repaints;
        };
        auto window = plugin::createModalWindow(nullptr, repaint);
        {
            plugin::Communicator communicator(easelHost, job);
            std::thread jobThread([&] {
                tessaly::bench::pinToProcessor(1);
                fxpipe::ChildProcess self(fxpipe::kNoProcess, static_cast<std::uint32_t>(getpid()));
                fxpipe::LocalSocketServerImpl server(name, communicator);
                ready.set_value();
                try {
                    server.connect(&self);
                } catch (...) {
                }
                communicator.queue->call([&] { window->endLoop(); }, true);
            });
            window->runLoop();
            jobThread.join();
        }
        plugin::finishJob(easelHost, job);
        document.endCommand();
    }

    std::string name;
    std::atomic<int> repaints{0};
    std::thread host;
    std::unique_ptr<fxpipe::IServerConnection> connection;
};

// The main thread's share alone: the cone check, the mesh rebuild and its layout.
void BM_UpdatePreviewOnly(benchmark::State& state) {
    tessaly::bench::pinToProcessor(0);
    easel::Document document;
    easel::EaselHost easelHost;
    easelHost.setDocument(&document);
    addSelectedBox(document);
    document.beginCommand();
    plugin::LabelJob job;
    plugin::createEnvelope(easelHost, job, true);
    const plugin::ConeParams cones[] = {{120.5, 80.25, fxpipe::Middle}, {110, 90, fxpipe::Top}};
    int turn = 0;
    for (auto _ : state) {
        plugin::ConeCheck result;
        plugin::updatePreview(easelHost, job, cones[turn++ % 2], result);
        benchmark::DoNotOptimize(result);
    }
    plugin::finishJob(easelHost, job);
    document.endCommand();
}
BENCHMARK(BM_UpdatePreviewOnly)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RawSeqpacketRoundTrip(benchmark::State& state) {
    tessaly::bench::pinToProcessor(0);
    RawPair raw;
    int turn = 0;
    for (auto _ : state)
        raw.roundTrip(turn++);
}
BENCHMARK(BM_RawSeqpacketRoundTrip)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ParamsRequestEndToEnd(benchmark::State& state) {
    tessaly::bench::pinToProcessor(0);
    LiveJob job;
    int turn = 0;
    for (auto _ : state)
        job.request(turn++);
}
BENCHMARK(BM_ParamsRequestEndToEnd)->Repetitions(5)->ReportAggregatesOnly(true);

// The mean time of one request of each kind and their ratio.
void BM_ParamsOverRawRatio(benchmark::State& state) {
    tessaly::bench::pinToProcessor(0);
    RawPair raw;
    LiveJob job;
    tessaly::bench::interleavedRatio(
        state, "params_ns", [&](int turn) { raw.roundTrip(turn); },
        [&](int turn) { job.request(turn); });
}
BENCHMARK(BM_ParamsOverRawRatio)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
