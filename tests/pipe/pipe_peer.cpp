// The application's side of the pipe in a process of its own, for the tests.
//
//   pipe_peer --pipe=NAME [--report=FILE] STEP...
//
// With --pipe=NAME as its only argument (as the server run starts it) the steps, one a line,
// come from $TESSALY_PEER_SCRIPT and the report goes to $TESSALY_PEER_REPORT.
//
// Steps:
//   connect            create_ServerConnection, retrying while the pipe does not exist yet (an
//                      application takes a while to get there)
//   raw-connect        the same with a bare LocalSocketClientImpl
//   connect-once       create_ServerConnection, one attempt only, as the application makes
//   request:TEXT       one request; reports "answer:..." or "error:..."
//   request-size:N     a request of N pattern bytes; reports the answer's fingerprint
//   send:TEXT          send only (raw client)
//   close              the close line through request; reports "closed:..." or "closed-error:..."
//   exit:CODE          write the report and end at once, without closing anything
//   wait-file:PATH     wait until PATH exists
//   print:TEXT         write TEXT and a line feed to standard output
//   env:NAME, cwd, pid report the environment variable, the working folder, the process id
//   args               report every argument (arg:...) and stop reading steps
//
// The report is written whole when the peer ends; its last line is "end". Every wait has a
// deadline, and an alarm ends the peer in any case, so a server waiting for it always ends.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "local_socket_client.h"
#include "peer_script.h"
#include "server_connection.h"
#include "step_report.h"
#include "test_platform.h"
#include "wait_until.h"

namespace {

using namespace fxpipe;
using test::escaped;

constexpr auto kDeadline = std::chrono::seconds(20);
constexpr unsigned kLifetimeSeconds = 60;

struct Peer {
    std::string name;
    tessaly::test::StepReport report;
    std::unique_ptr<IServerConnection> connection;
    std::unique_ptr<LocalSocketClientImpl> raw;

    void note(const std::string& line) { report.note(line); }
    void writeReport() { report.write("end"); }

    std::string request(const std::string& message) {
        if (connection)
            return connection->request(message);
        if (raw) {
            raw->send_MessageToServer(message);
            return raw->receive_MessageFromServer();
        }
        throw std::runtime_error("peer: not connected");
    }

    // Connects, trying again while the server has not made its pipe yet.
    template <typename Connect>
    void connectRetrying(Connect connect) {
        const std::optional<std::string> failure = tessaly::test::retryUntil(
            connect,
            [](const std::string& text) {
                return text == "connect_server:Could not open pipe. GLE=2\n";
            },
            kDeadline);
        note(failure ? "error:" + escaped(*failure) : std::string("connected"));
    }

    // Returns false when the steps end here.
    bool step(const std::string& line, const std::vector<std::string>& argv) {
        const auto colon = line.find(':');
        const std::string verb = line.substr(0, colon);
        const std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
        if (verb == "connect") {
            connectRetrying([&] { connection = create_ServerConnection(name); });
        } else if (verb == "connect-once") {
            try {
                connection = create_ServerConnection(name);
                note("connected");
            } catch (const std::runtime_error& e) {
                note("error:" + escaped(e.what()));
            }
        } else if (verb == "raw-connect") {
            connectRetrying([&] {
                auto client = std::make_unique<LocalSocketClientImpl>(name);
                client->connect_server();
                raw = std::move(client);
            });
        } else if (verb == "request" || verb == "request-size") {
            const std::string message =
                verb == "request" ? value : test::patternOfSize(std::stoul(value));
            try {
                const std::string answer = request(message);
                note(verb == "request" ? "answer:" + escaped(answer)
                                       : "answer-size:" + test::fingerprint(answer));
            } catch (const std::exception& e) {
                note("error:" + escaped(e.what()));
            }
        } else if (verb == "send") {
            raw->send_MessageToServer(value);
            note("sent");
        } else if (verb == "close") {
            try {
                note("closed:" + escaped(request("#!child:close")));
            } catch (const std::exception& e) {
                note("closed-error:" + escaped(e.what()));
            }
        } else if (verb == "exit") {
            writeReport();
            std::_Exit(std::stoi(value));
        } else if (verb == "wait-file") {
            if (!tessaly::test::waitUntil([&] { return std::filesystem::exists(value); },
                                          kDeadline)) {
                note("wait-timeout");
                return true;
            }
            note("waited");
        } else if (verb == "print") {
            std::fputs((value + "\n").c_str(), stdout);
            std::fflush(stdout);
            note("printed");
        } else if (verb == "env") {
            const char* found = std::getenv(value.c_str());
            note("env:" + (found ? escaped(found) : std::string("(unset)")));
        } else if (verb == "cwd") {
            std::error_code error;
            const std::filesystem::path here = std::filesystem::current_path(error);
            note("cwd:" + escaped(error ? "(unknown)" : here.generic_string()));
        } else if (verb == "pid") {
            note("pid:" + std::to_string(tessaly::test::currentProcessId()));
        } else if (verb == "args") {
            for (const std::string& argument : argv)
                note("arg:" + escaped(argument));
            return false;
        } else {
            note("unknown-step:" + escaped(line));
        }
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // However its steps go, the peer ends in time, so a server waiting for it always ends.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(kLifetimeSeconds));
        std::_Exit(14);
    }).detach();
    const std::vector<std::string> args = tessaly::test::processArguments(argc, argv);

    Peer peer;
    std::vector<std::string> steps;
    std::size_t next = 1;
    for (; next < args.size(); ++next) {
        if (args[next].rfind("--pipe=", 0) == 0)
            peer.name = args[next].substr(7);
        else if (args[next].rfind("--report=", 0) == 0)
            peer.report.setFile(args[next].substr(9));
        else
            break;
    }
    steps.assign(args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
    if (args.size() == 2 && !peer.name.empty()) {
        const char* report = std::getenv("TESSALY_PEER_REPORT");
        const char* script = std::getenv("TESSALY_PEER_SCRIPT");
        peer.report.setFile(report ? report : "");
        std::istringstream lines(script ? script : "");
        for (std::string line; std::getline(lines, line);)
            steps.push_back(line);
    }

    for (const std::string& line : steps) {
        if (!peer.step(line, args))
            break;
    }
    peer.writeReport();
    return 0;
}
