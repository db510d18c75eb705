/*
 * Sends a message as header-prefixed packets of at most kChunkSize bytes and reads those packets
 * back one at a time. Each read reports the payload size, whether more follows, or an errno value.
 */
#include "seqpacket_posix.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>

#include "pipe_common.h"

namespace fxpipe::posix {

int send_Message(int fd, const std::string& message) {
    std::size_t offset = 0;
    // A do-while, so an empty message still sends one packet: a kLastPiece header and no bytes.
    do {
        const std::size_t size = std::min(kChunkSize, message.size() - offset);
        // For example, a message of 2.5 chunks goes out as kChunkSize, kChunkSize and half a
        // chunk, with headers more, more, last.
        unsigned char header = offset + size < message.size() ? kMorePieces : kLastPiece;
        iovec parts[2] = {{&header, 1}, {const_cast<char*>(message.data() + offset), size}};
        msghdr packet{};
        packet.msg_iov = parts;
        packet.msg_iovlen = 2;
        ssize_t written;
        do {
            written = ::sendmsg(fd, &packet, MSG_NOSIGNAL);
        } while (written < 0 && errno == EINTR);
        if (written < 0) {
            return errno;
        }
        offset += size;
    } while (offset < message.size());
    return 0;
}

Piece receive_Piece(int fd, char* buffer) {
    unsigned char header = 0;
    iovec parts[2] = {{&header, 1}, {buffer, kChunkSize}};
    msghdr packet{};
    packet.msg_iov = parts;
    packet.msg_iovlen = 2;
    ssize_t got;
    do {
        got = ::recvmsg(fd, &packet, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);

    Piece piece;
    if (got < 0) {
        piece.error = errno;
    } else if (got == 0) {
        piece.error = EPIPE;
    } else if ((packet.msg_flags & MSG_TRUNC) != 0) {
        piece.error = EMSGSIZE;
    } else if (header != kLastPiece && header != kMorePieces) {
        piece.error = EPROTO;
    } else {
        // Here got is at least 1, so subtracting the header byte cannot wrap.
        piece.size = static_cast<std::size_t>(got - 1);
        piece.more = header == kMorePieces;
    }
    return piece;
}

}  // namespace fxpipe::posix
