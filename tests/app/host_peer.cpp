// A host editor that dies in the middle of a label job, in a process of its own: it starts
// Tessaly as the plug-in does, answers it like a sensible plug-in, and once it has answered
// N requests it ends (N = 0 before answering anything), closing nothing itself (as a crashed
// editor would): at Tessaly's next request, left unanswered, or shortly after the last answer,
// while Tessaly waits for its user, whichever comes first.
//
//   host_peer TESSALY PIPE_NAME N
//
// The first line of its standard output is Tessaly's process id. Tessaly's standard output and
// error go to a pipe that only this process reads (relayed to its own standard error), so the
// console Tessaly writes to has no reader once the editor is gone, as with a launcher that
// read the editor's output. An alarm ends it after a minute in any case.
#include <fcntl.h>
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
        if (left_ <= 0) {
            // Tessaly blocks in its request, waiting for this answer.
            std::_Exit(0);
        }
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

// Gives the child started in between `fd` as its standard output and error; this process keeps
// its own.
class ConsoleForChild {
public:
    explicit ConsoleForChild(int fd)
        : out_(::fcntl(1, F_DUPFD_CLOEXEC, 3)), err_(::fcntl(2, F_DUPFD_CLOEXEC, 3)) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
    }
    ~ConsoleForChild() {
        ::dup2(out_, 1);
        ::dup2(err_, 2);
        ::close(out_);
        ::close(err_);
    }
    ConsoleForChild(const ConsoleForChild&) = delete;
    ConsoleForChild& operator=(const ConsoleForChild&) = delete;

private:
    int out_;
    int err_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: host_peer TESSALY PIPE_NAME N\n");
        return 2;
    }
    alarm(60);
    int console[2];
    if (::pipe2(console, O_CLOEXEC) != 0) {
        std::perror("host_peer: pipe");
        return 2;
    }
    DyingJob job(std::stoi(argv[3]));
    fxpipe::LocalSocketServerImpl server(argv[2], job);
    server.create_Pipe();  // Tessaly connects once, without waiting for the pipe
    std::unique_ptr<fxpipe::ChildProcess> tessaly;
    {
        const ConsoleForChild given(console[1]);
        tessaly = fxpipe::start_ChildProcess(argv[1], {std::string("--pipe=") + argv[2]}, "");
    }
    ::close(console[1]);
    std::thread([fd = console[0]] {
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
            if (::write(2, buffer, static_cast<std::size_t>(got)) < 0) {
                break;
            }
        }
    }).detach();
    std::printf("%u\n", tessaly->processId);
    std::fflush(stdout);
    try {
        server.connect(tessaly.get());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "host_peer: %s\n", e.what());
    }
    return 1;  // the conversation ended before the host could die
}
