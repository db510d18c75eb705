#pragma once

// The log file and its private folder.
//
// The folder is private to the user: it is created with owner-only rights, and a folder that
// another user owns or may enter, or a link standing in its place, is refused, so that nobody
// else can read the log, block it or steer where it is written. The file itself is opened
// without following a link and without waiting, and only when it is a regular file.
//
// A LogFile is used under its owner's lock (the logger's mutex); it takes no lock of its own.

#include <cstdint>
#include <string>

namespace toolbox {

// An open file of the operating system, as an integer wide enough for every platform's kind.
using NativeFile = std::intptr_t;
constexpr NativeFile invalidNativeFile = -1;

// The user's temporary folder without a trailing separator ($TMPDIR, else /tmp here). It is
// the folder Qt reports as its temporary location, so the "system folder" the application
// shows to the user and the folder the log is written to are the same.
std::string temporary_folder();

// Makes sure that `path` is a folder that belongs to the current user alone, creating it
// (owner-only) when nothing is there. A plain file of the user's in its place is removed
// first. Returns false, changing nothing, when the path is a link, belongs to someone else or
// others may enter it.
bool prepare_private_folder(const std::string& path);

// The folder the log files of `dir_name` go to, made when missing, or empty when no private
// folder can be had. On Windows the user's temporary folder is the user's alone:
// <temporary folder>\<dir_name>. Here the temporary folder is shared by every user, so the
// folder is <state folder>/<dir_name in lower case> ($XDG_STATE_HOME, else ~/.local/state;
// for the administrator's installer child that is the administrator's own), and when that is
// refused, <temporary folder>/<dir_name>-<user id>.
std::string log_folder(const std::string& dir_name);

// Writes a line for an attached debugger; does nothing where there is no such channel.
void write_debugger_output(const char* text);

class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool is_open() const { return file_ != invalidNativeFile; }

    // Opens <log_folder(dir_name)>/<file_name> for writing, truncating what an earlier run left
    // there. Returns false and stays closed when the folder is refused or the file cannot be
    // opened (a link, a pipe or anything else but a regular file in its place included).
    bool open(const std::string& dir_name, const std::string& file_name);

    // Writes all of `text` straight to the file (nothing is buffered here, so a line is on
    // disk when this returns). Failures are dropped: a full disk must not stop the program.
    void write(const std::string& text);

    void close();

private:
    NativeFile file_ = invalidNativeFile;
};

}  // namespace toolbox
