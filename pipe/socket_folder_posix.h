#pragma once

// Where pipes live on POSIX: one socket file per pipe in a folder that only the current user
// can enter, so that no other user can open, plant or replace a pipe.
//
// The folder is the first of these that is the user's alone: "tessaly" under $XDG_RUNTIME_DIR
// when that is an absolute path to a private folder of the user; "tessaly-<uid>" under $TMPDIR
// (or /tmp); "tessaly-pipes-<host name>" in the user's cache folder ($XDG_CACHE_HOME, else
// ~/.cache), where no other user can take the name first. A folder is refused when it is a
// link, not a folder, owned by another user, or open to group or others.
//
// Failures are errno values, so that they appear in the pipe's error texts as the system's
// codes.

#include <string>

namespace fxpipe::posix {

// The folder for pipes. With `create` it is made (mode 0700) when missing; without, a missing
// folder is ENOENT. Returns 0 and sets `folder`, or returns an errno value (that of the first
// folder refused, or ENOENT when one was missing).
int find_SocketFolder(bool create, std::string& folder);

// The socket file for the full pipe path `path` (see make_PipePath): the part after the
// prefix, as a file name in the folder above. Names that are not one plain file name give
// EINVAL, names too long for a socket address ENAMETOOLONG. Returns 0 and sets `file`, or
// returns an errno value.
int find_SocketFile(const std::string& path, bool create, std::string& file);

// A server holds a lock on "<socket file>.lock" for as long as its socket file exists, so that
// the socket files of servers that died without removing theirs can be told from live ones.
// Takes the lock for `file`, creating the lock file; returns 0 and sets `lock` (an open file
// released with unlock_SocketFile once the socket file is gone, or was never made), or
// EADDRINUSE when another server holds it, or another errno value.
int lock_SocketFile(const std::string& file, int& lock);

// Removes the lock file of `file`, then closes `lock`: the lock is held until its file is gone,
// so no other server takes the name in between.
void unlock_SocketFile(const std::string& file, int lock);

// Removes from `folder` every socket file whose server has ended: it has a lock file whose
// lock nobody holds. Live servers' files, sockets without a lock file and everything that is
// not a socket stay.
void remove_StaleSockets(const std::string& folder);

}  // namespace fxpipe::posix
