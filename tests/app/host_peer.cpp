// A host editor that dies in the middle of a label job, in a process of its own: it starts
// Tessaly as the plug-in does, answers it like a sensible plug-in, and once it has answered
// N requests it ends at once, closing nothing itself (as a crashed editor would).
//
//   host_peer TESSALY PIPE_NAME N
//
// The first line of its standard output is Tessaly's process id. An alarm ends it after a
// minute in any case.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "envelope.h"
#include "fake_plugin.h"
#include "local_socket_server.h"

namespace {

class DyingJob : public fxpipe::IServerCallback {
public:
    explicit DyingJob(int answers) : left_(answers) {}

    std::string process_MessageFromClient(const std::string& message) override {
        const std::string answer = plugin_(fxpipe::unpack_Request(message));
        if (--left_ == 0) {
            // After the answer has gone out, while Tessaly waits for its user.
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                std::_Exit(0);
            }).detach();
        }
        return answer;
    }

private:
    int left_;
    tessaly::test::FakePlugin::Handler plugin_ = tessaly::test::sensiblePlugin(300);
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: host_peer TESSALY PIPE_NAME N\n");
        return 2;
    }
    alarm(60);
    DyingJob job(std::stoi(argv[3]));
    fxpipe::LocalSocketServerImpl server(argv[2], job);
    server.create_Pipe();  // Tessaly connects once, without waiting for the pipe
    const auto tessaly =
        fxpipe::start_ChildProcess(argv[1], {std::string("--pipe=") + argv[2]}, "");
    std::printf("%u\n", tessaly->processId);
    std::fflush(stdout);
    try {
        server.connect(tessaly.get());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "host_peer: %s\n", e.what());
    }
    return 1;  // the conversation ended before the host could die
}
