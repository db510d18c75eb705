// libFuzzer target: one message of the companion as the plug-in's job handler takes it on the
// host's main thread (decoding the envelope, then the info, params or done handler with the
// cone check, the mesh layout and the redraw), against Easel's host with a real envelope.
//
// Built by the `fuzz` preset with clang; `scripts/fuzz [SECONDS]` builds it, seeds the corpus
// with real messages (fuzz_seeds) and runs it.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "communicator.h"
#include "easel_fixture.h"
#include "label_job.h"

namespace {

// One job for the whole run, as one job serves every message of a conversation.
struct Job : plugin::test::EaselFixture {
    Job() {
        document.beginCommand();
        plugin::createEnvelope(host, job, true);
        communicator = std::make_unique<plugin::Communicator>(host, job);
    }
    plugin::LabelJob job;
    std::unique_ptr<plugin::Communicator> communicator;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Job* job = new Job;  // never destroyed: the run ends by exiting
    try {
        job->communicator->dispatchRequest(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
        // A refused message ends the conversation with its error: an answer, not a fault.
    }
    return 0;
}
