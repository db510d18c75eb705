#pragma once

// What the benchmarks that talk through the pipe share.

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "server_connection.h"

namespace tessaly::bench {

// Connects to the pipe `name`, waiting for its server to create it, for at most ten seconds.
inline std::unique_ptr<fxpipe::IServerConnection> connectWhenReady(const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        try {
            return fxpipe::create_ServerConnection(name);
        } catch (const std::runtime_error&) {
            if (std::chrono::steady_clock::now() > deadline)
                throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

}  // namespace tessaly::bench
