#pragma once

// What every child of ours is started with on POSIX systems: posix_spawn's file actions and
// attributes, released together, with the signal state a child gets from a shell.
//
// The caller's thread may block signals, and Tessaly ignores SIGPIPE (its console may go away
// with the editor); both would be inherited across exec. A child that ignores SIGPIPE writes
// on into a pipe nobody reads, and one that blocks SIGTERM cannot be stopped politely, so each
// child starts with a clear mask and every signal at its default.

#include <signal.h>
#include <spawn.h>

namespace native {

class SpawnSettings {
public:
    SpawnSettings() {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        ::posix_spawnattr_setsigmask(&attributes, &none);
        ::posix_spawnattr_setsigdefault(&attributes, &all);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSettings() {
        ::posix_spawnattr_destroy(&attributes);
        ::posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

}  // namespace native
