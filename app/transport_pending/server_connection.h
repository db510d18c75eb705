#pragma once

// Interim: the client side of the pipe transport is being built on its own branch. This file
// has the same shape as its header and goes away when that branch is merged; app/CMakeLists
// uses it only while the `pipe` target does not exist.

#include <memory>
#include <string>

namespace fxpipe {

inline constexpr char kCloseLine[] = "#!child:close";

class IServerConnection {
public:
    virtual ~IServerConnection() = default;
    virtual std::string request(const std::string& message) = 0;
};

std::unique_ptr<IServerConnection> create_ServerConnection(const std::string& name);

}  // namespace fxpipe
