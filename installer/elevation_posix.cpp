/*
 * Runs a program on POSIX and waits for its exit code, going through pkexec only when some folder
 * lacks write rights and pkexec is executable; runThroughHelper turns the helper's own failures
 * into kElevatedNotStarted.
 */
#include "elevation_posix.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <QFile>

#include "elevation.h"
#include "spawn_settings_posix.h"

extern char** environ;

namespace posix {

namespace {

const char* const kPkexec = "/usr/bin/pkexec";

}  // namespace

int runAndWait(const QStringList& argv) {
    if (argv.isEmpty()) {
        return kElevatedNotStarted;
    }
    // The encoded arrays must outlive the spawn, since pointers point into their buffers.
    std::vector<QByteArray> encoded;
    encoded.reserve(argv.size());
    for (const QString& argument : argv) {
        encoded.push_back(QFile::encodeName(argument));
    }
    std::vector<char*> pointers;
    for (QByteArray& argument : encoded) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);

    // Tessaly ignores SIGPIPE; the helper and the program it runs start as from a shell.
    native::SpawnSettings settings;
    pid_t child = 0;
    // posix_spawn searches no PATH, so argv[0] must be a path; the child inherits this process's
    // environment.
    const int spawned = posix_spawn(&child, pointers[0], &settings.actions, &settings.attributes,
                                    pointers.data(), environ);
    if (spawned != 0) {
        return kElevatedNotStarted;
    }
    int status = 0;
    pid_t waited = 0;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != child) {
        return kElevatedCodeUnreadable;
    }
    // For example, exit(-2) arrives as 254 and the cast turns it back into -2.
    if (WIFEXITED(status)) {
        // exit() keeps only the low byte; the installer's codes include negative ones.
        return static_cast<signed char>(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        // A killed child reads as a shell reports it: SIGKILL (9) gives 137.
        return 128 + WTERMSIG(status);
    }
    return kElevatedCodeUnreadable;
}

int runThroughHelper(const QString& helper, const QString& program, const QStringList& arguments) {
    const int code = runAndWait(QStringList{helper, program} + arguments);
    // 126 and 127 count as the helper failing to start or authorize, so a program's own 126 or 127
    // also reads as not started.
    if (code == 126 || code == 127) {
        return kElevatedNotStarted;
    }
    return code;
}

bool mayWriteAll(const QStringList& folders) {
    for (const QString& folder : folders) {
        // Write and search rights for the real user; a single folder lacking them calls for
        // elevation.
        if (access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace posix

int runElevated(const QString& program, const QStringList& arguments, const QStringList& folders) {
    // Without pkexec the program runs directly even if the folders are not writable.
    if (!posix::mayWriteAll(folders) && access(posix::kPkexec, X_OK) == 0) {
        return posix::runThroughHelper(posix::kPkexec, program, arguments);
    }
    return posix::runAndWait(QStringList{program} + arguments);
}
