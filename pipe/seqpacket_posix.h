#pragma once

// Messages over an AF_UNIX SOCK_SEQPACKET socket. The socket keeps packet boundaries but caps
// a packet at the send buffer's size, so a message travels as one or more packets: a one-byte
// header (kMorePieces or kLastPiece) and up to kChunkSize bytes of the message. A packet
// always has its header, so a read of zero bytes can only mean the peer's orderly close.

#include <cstddef>
#include <string>

namespace fxpipe::posix {

inline constexpr unsigned char kLastPiece = 0;
inline constexpr unsigned char kMorePieces = 1;

// Writes `message` whole; returns 0 or the errno of the failed write. Never raises SIGPIPE.
int send_Message(int fd, const std::string& message);

struct Piece {
    std::size_t size = 0;  // bytes of the message placed in the buffer
    bool more = false;     // the message goes on in the next packet
    int error = 0;         // 0, EPIPE for the peer's orderly close, or another errno value
};

// Reads one packet into `buffer` (kChunkSize bytes). Blocks.
Piece receive_Piece(int fd, char* buffer);

}  // namespace fxpipe::posix
