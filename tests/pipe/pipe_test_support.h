#pragma once

// Shared by the pipe tests: unique names and folders, the peer's report, and a server run on
// a thread of its own that a test waits for with a deadline.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "local_socket_server.h"
#include "temp_dir.h"
#include "test_platform.h"
#include "wait_until.h"

namespace fxpipe::test {

inline constexpr auto kDeadline = std::chrono::seconds(20);

// Distinct across the test processes that ctest runs side by side.
inline std::string uniquePipeName() {
    static std::atomic<int> counter{0};
    std::random_device random;
    return "tessaly_test_" + std::to_string(tessaly::test::currentProcessId()) + "_" +
           std::to_string(counter++) + "_" + std::to_string(random() % 100000);
}

using tessaly::test::retryUntil;
using tessaly::test::TempDir;
using tessaly::test::waitUntil;

inline void touch(const std::string& file) {
    std::ofstream out(file);
}

inline bool exists(const std::string& file) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(file, ignored));
}

inline std::string readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits for the peer's whole report (its last line is "end"); fails the test at the deadline
// and returns what there was. A report can be there but not yet readable: Windows refuses to
// open a file while it is being renamed into place.
inline std::vector<std::string> peerReport(const std::string& file) {
    std::vector<std::string> lines;
    const bool whole = tessaly::test::waitUntil(
        [&] {
            lines.clear();
            if (!exists(file))
                return false;
            std::ifstream in(file);
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            return !lines.empty() && lines.back() == "end";
        },
        kDeadline);
    if (!whole)
        ADD_FAILURE() << "the peer wrote no whole report to " << file;
    return lines;
}

// True once `pid` no longer exists, not even as a zombie; false at the deadline.
inline bool goneWithoutZombie(std::uint32_t pid) {
    return tessaly::test::processGone(pid, kDeadline);
}

// Whether a pipe of that name exists now (the platform's own test file answers this).
bool pipeExists(const std::string& name);

// Records what reaches the server and answers through `answer`.
class RecordingCallback : public IServerCallback {
public:
    explicit RecordingCallback(std::function<std::string(const std::string&)> answer_)
        : answer(std::move(answer_)) {}

    std::string process_MessageFromClient(const std::string& message) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            received.push_back(message);
        }
        return answer(message);
    }

    void answerWith(std::function<std::string(const std::string&)> answer_) {
        answer = std::move(answer_);
    }

    std::vector<std::string> messages() {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }

private:
    std::function<std::string(const std::string&)> answer;
    std::mutex mutex;
    std::vector<std::string> received;
};

// How a run ended: "client_exited", "error:<text>" for a runtime error, or "other:<text>".
inline std::string outcomeOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const client_exited&) {
        return "client_exited";
    } catch (const std::runtime_error& e) {
        return std::string("error:") + e.what();
    } catch (const std::exception& e) {
        return std::string("other:") + e.what();
    }
    return "returned";
}

// Runs `run` on its own thread. outcome() waits for it with a deadline; past the deadline the
// test fails and `pid` (the child the server waits for) is killed, which ends any server run.
class Background {
public:
    explicit Background(std::function<void()> run)
        : result(std::async(std::launch::async, [run] { return outcomeOf(run); })) {}

    std::string outcome(std::uint32_t pid = 0) {
        if (result.wait_for(kDeadline) != std::future_status::ready) {
            ADD_FAILURE() << "the server run did not end in time";
            if (pid > 0)
                tessaly::test::killProcess(pid);
        }
        return result.get();
    }

private:
    std::future<std::string> result;
};

}  // namespace fxpipe::test
