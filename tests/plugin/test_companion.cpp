// A stand-in for the companion application, for the plug-in's tests: it is started by the
// plug-in as `Tessaly --pipe=NAME` and plays the application's side of a label job from a
// script, one step a line, taken from $TESSALY_COMPANION_SCRIPT. What it saw goes to the file
// $TESSALY_COMPANION_REPORT, one line a step, written whole when it ends; the last line is
// "end" (or "crashing" before a crash).
//
// Steps:
//   connect                        connect, retrying while the pipe does not exist yet
//   info                           -> info:WIDTH:HEIGHT:UNIT:MULTIPLIER
//   params:TOP:BOTTOM:ALIGN        ALIGN 0 top, 1 middle, 2 bottom
//                                  -> params:FLAT:OVERLAPS:CIRCUMFERENCE:ERROR
//   params-without-alignment:TOP:BOTTOM   the same request missing a required field
//   done:ACCEPT                    1 or 0 -> done
//   response-letter                a Bottle carrying a response instead of a request
//   close                          the close line, as the application sends at its end;
//                                  the report is written first and the companion ends
//   crash                          ends at once by a signal, without closing anything
//   exit:CODE                      ends at once with CODE, without closing anything
//   touch:PATH / wait-file:PATH    create a file / wait until one exists
//   env:NAME                       -> env:NAME=VALUE, the variable as the companion inherited it
//
// A request that fails is reported as error:TEXT and the script goes on. Every wait has a
// deadline and an alarm ends the process in any case, so a plug-in waiting for it always ends.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "envelope.h"
#include "pipe_common.h"
#include "server_connection.h"
#include "step_report.h"
#include "wait_until.h"

namespace {

using namespace fxpipe;

constexpr auto kDeadline = std::chrono::seconds(20);
constexpr unsigned kLifetimeSeconds = 60;

std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::vector<std::string> fields(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string field; std::getline(in, field, ':');)
        out.push_back(field);
    return out;
}

std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n')
            c = '|';
    return text;
}

struct Companion {
    std::string name;
    tessaly::test::StepReport report;
    std::unique_ptr<IServerConnection> connection;

    void note(const std::string& line) { report.note(line); }
    void writeReport(const char* last) { report.write(last); }

    std::string request(const std::string& message) {
        if (!connection)
            throw std::runtime_error("companion: not connected");
        return connection->request(message);
    }

    // Connects, trying again while the plug-in has not made its pipe yet.
    void connect() {
        const std::optional<std::string> failure = tessaly::test::retryUntil(
            [&] { connection = create_ServerConnection(name); },
            [](const std::string&) { return true; }, kDeadline);
        note(failure ? "error:" + oneLine(*failure) : std::string("connected"));
    }

    void step(const std::string& line) {
        const std::vector<std::string> f = fields(line);
        const std::string verb = f.empty() ? "" : f[0];
        try {
            if (verb == "connect") {
                connect();
            } else if (verb == "info") {
                const ResponseInfo info =
                    unpack_Response(request(pack_InfoRequest()), Bottle_Request::kInfo).info();
                note("info:" + number(info.labelwidth()) + ":" + number(info.labelheight()) + ":" +
                     info.unitname() + ":" + number(info.unitmultiplier()));
            } else if (verb == "params" || verb == "params-without-alignment") {
                std::string message;
                if (verb == "params") {
                    message = pack_ParamsRequest(std::stod(f.at(1)), std::stod(f.at(2)),
                                                 static_cast<eAlignment>(std::stoi(f.at(3))));
                } else {
                    Bottle bottle;
                    RequestParams* params = bottle.mutable_request()->mutable_params();
                    params->set_diametertop(std::stod(f.at(1)));
                    params->set_diameterbottom(std::stod(f.at(2)));
                    message = bottle.SerializePartialAsString();
                }
                const ResponseParams answer =
                    unpack_Response(request(message), Bottle_Request::kParams).params();
                note("params:" + std::to_string(answer.flat()) + ":" +
                     std::to_string(answer.overlaps()) + ":" + number(answer.circumference()) +
                     ":" + oneLine(answer.error()));
            } else if (verb == "done") {
                unpack_Response(request(pack_DoneRequest(f.at(1) == "1")), Bottle_Request::kDone);
                note("done");
            } else if (verb == "response-letter") {
                Bottle bottle;
                bottle.mutable_response()->mutable_done();
                note("answer:" + oneLine(request(bottle.SerializeAsString())));
            } else if (verb == "close") {
                // The report goes first: the plug-in's job may be over as soon as the line
                // has arrived, and a test reads the report then. Nothing follows a close.
                note("closed");
                writeReport("end");
                try {
                    request(kCloseLine);
                } catch (const std::exception&) {
                    // The plug-in answers nothing; it closes the pipe.
                }
                std::_Exit(0);
            } else if (verb == "crash") {
                writeReport("crashing");
                raise(SIGKILL);
            } else if (verb == "exit") {
                writeReport("end");
                std::_Exit(std::stoi(f.at(1)));
            } else if (verb == "touch") {
                std::ofstream(line.substr(6)).put('\n');
                note("touched");
            } else if (verb == "env") {
                const char* value = std::getenv(f.at(1).c_str());
                note("env:" + f.at(1) + "=" + (value ? value : ""));
            } else if (verb == "wait-file") {
                const std::string path = line.substr(10);
                if (!tessaly::test::waitUntil([&] { return access(path.c_str(), F_OK) == 0; },
                                              kDeadline)) {
                    note("wait-timeout");
                    return;
                }
                note("waited");
            } else {
                note("unknown-step:" + line);
            }
        } catch (const std::exception& e) {
            note("error:" + oneLine(e.what()));
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    alarm(kLifetimeSeconds);
    Companion companion;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--pipe=", 0) == 0)
            companion.name = arg.substr(7);
    }
    const char* report = std::getenv("TESSALY_COMPANION_REPORT");
    const char* script = std::getenv("TESSALY_COMPANION_SCRIPT");
    companion.report.setFile(report ? report : "");
    std::istringstream lines(script ? script : "");
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty())
            companion.step(line);
    }
    companion.writeReport("end");
    return 0;
}
