#pragma once

// What both ends of the pipe share: the path rule, the control lines, the read chunk, the
// neutral handle types and the exception that ends a conversation normally.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace fxpipe {

// The nine characters that begin every full pipe path.
inline constexpr char kPipePrefix[] = "\\\\.\\pipe\\";

// Sent by the client just before it ends; the server answers nothing and ends its run.
inline constexpr char kCloseLine[] = "#!child:close";

// Sent by the server in place of an empty answer, so that a waiting client always gets a
// message.
inline constexpr char kNothingLine[] = "#!send:nothing";

// Largest piece of a message taken by one read; longer messages are joined from pieces.
inline constexpr std::size_t kChunkSize = 4096;

// Largest message either end takes. Real messages are tens of bytes; a message that grows
// past this ends the conversation with an error as soon as the piece that crosses it arrives,
// before the rest is read, so a peer cannot make the other end hold a message of any size.
inline constexpr std::size_t kMaxMessageSize = 1024 * 1024;

// How often the server looks at its child while no client has connected.
inline constexpr int kPollIntervalMs = 1000;

// Operating-system handles are held as plain integers so that shared headers need no
// platform types: a file descriptor or a process id on POSIX, a HANDLE on Windows.
using PipeHandle = std::intptr_t;
inline constexpr PipeHandle kNoPipe = -1;

using ProcessHandle = std::intptr_t;
inline constexpr ProcessHandle kNoProcess = 0;

// The full pipe path of `name`: `name` itself when it already begins with kPipePrefix,
// otherwise kPipePrefix + name. Server and client apply the same rule, so both forms of a name
// reach the same pipe.
std::string make_PipePath(const std::string& name);

// The normal end of a server run: the client sent kCloseLine, or the child process ended
// before it connected. Carries no text of its own.
class client_exited : public std::exception {};

}  // namespace fxpipe
