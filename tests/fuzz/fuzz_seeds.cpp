// Writes the fuzz corpus's seeds: real messages of the companion, as it packs them, and a few
// that a confused or hostile peer could send.
//
//   fuzz_seeds FOLDER
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "envelope.h"
#include "messages.pb.h"

// Writes each seed as its own file in FOLDER, named by its key. It exits with 2 on a wrong
// argument count, and with 1 at the first file that cannot be written, keeping the seeds already
// written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    // A NaN diameter gives the corpus a figure that is not finite.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Most seeds are packed by the companion's own pack functions. The params cases cover
    // ordinary, equal, steep, negative, huge and NaN diameters, and an alignment made by casting 7
    // rather than naming a value. The close line is raw text, not a packed message.
    std::vector<std::pair<std::string, std::string>> seeds = {
        {"info", fxpipe::pack_InfoRequest()},
        {"params-start", fxpipe::pack_ParamsRequest(114.6, 95.5, fxpipe::Top)},
        {"params-middle", fxpipe::pack_ParamsRequest(226.8, 170.1, fxpipe::Middle)},
        {"params-bottom", fxpipe::pack_ParamsRequest(80, 120, fxpipe::Bottom)},
        {"params-flat", fxpipe::pack_ParamsRequest(100, 100, fxpipe::Top)},
        {"params-steep", fxpipe::pack_ParamsRequest(400, 20, fxpipe::Top)},
        {"params-negative", fxpipe::pack_ParamsRequest(-120, 80, fxpipe::Middle)},
        {"params-huge", fxpipe::pack_ParamsRequest(1e12, 5e11, fxpipe::Top)},
        {"params-nan", fxpipe::pack_ParamsRequest(nan, 80, fxpipe::Top)},
        {"params-alignment",
         fxpipe::pack_ParamsRequest(120, 80, static_cast<fxpipe::eAlignment>(7))},
        {"done-accept", fxpipe::pack_DoneRequest(true)},
        {"done-refuse", fxpipe::pack_DoneRequest(false)},
        {"close-line-with-newline", "#!child:close\n"},
    };
    // Only the top diameter is set. SerializePartialAsString skips protobuf's required-field
    // check, so the message is written even though it is incomplete.
    fxpipe::Bottle missing;
    missing.mutable_request()->mutable_params()->set_diametertop(120);
    seeds.emplace_back("params-missing", missing.SerializePartialAsString());
    // Calling mutable_request() alone marks the request present but leaves it empty.
    fxpipe::Bottle empty;
    empty.mutable_request();
    seeds.emplace_back("request-empty", empty.SerializePartialAsString());
    // A response with every field left at its default, sent where requests are expected.
    fxpipe::ResponseDone done;
    seeds.emplace_back("response", fxpipe::pack_Response(done));

    for (const auto& [name, bytes] : seeds) {
        // Binary mode writes the bytes unaltered. FOLDER must already exist.
        std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
        out << bytes;
        // The stream's state after the write also catches a file that failed to open.
        if (!out) {
            std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
