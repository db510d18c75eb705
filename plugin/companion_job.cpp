#include "companion_job.h"

#include <exception>
#include <memory>
#include <random>
#include <thread>

#include "message_box.h"
#include "module_path.h"
#include "server_run.h"

namespace plugin {

std::string makePipeName() {
    std::random_device source;
    std::uniform_int_distribution<int> letter(0, 25);
    std::string name = kPipeNamePrefix;
    for (int i = 0; i < 10; ++i) {
        name += static_cast<char>('a' + letter(source));
    }
    return name;
}

void runCompanionJob(Communicator* communicator) {
    std::string program;
    try {
        program = findCompanionExecutable();
    } catch (...) {
        // An empty path makes the start fail, which the conversation reports.
    }
    runCompanionJob(communicator, program);
}

void runCompanionJob(Communicator* communicator, const std::string& programPath) {
    // The main thread destroys the communicator, and with it its share of the queue, as soon
    // as the last call below has ended its loop; this thread's own share keeps the queue alive
    // until the call has returned here.
    const std::shared_ptr<ThreadQueue> queue = communicator->queue;

    std::string error;
    try {
        run_ServerWithChild(programPath, makePipeName(), *communicator);
    } catch (const fxpipe::client_exited&) {
        // The companion closed the conversation, or ended before it connected.
    } catch (const std::exception& e) {
        error = e.what();
        if (error.empty()) {
            error = "Unknown error";
        }
    } catch (...) {
        error = "Unknown error";
    }

    try {
        if (!error.empty()) {
            queue->call(
                [error] {
                    try {
                        showErrorMessage(kJobErrorHeading, error, nullptr);
                    } catch (...) {
                        // Queued calls must not throw; the loop still has to close below.
                    }
                },
                true);
        }
        // Read on the main thread, where the communicator is sure to live until this call ends.
        queue->call(
            [communicator] {
                if (communicator->finished) {
                    communicator->finished();
                }
            },
            true);
    } catch (...) {
        // Only a broken lock gets here; there is nobody left to tell.
    }
}

void startCompanionJob(Communicator* communicator) {
    std::thread(static_cast<void (*)(Communicator*)>(&runCompanionJob), communicator).detach();
}

}  // namespace plugin
