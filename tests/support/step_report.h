#pragma once

// The report a scripted peer process leaves for its test: one line per step, written whole
// when the peer ends (through a temporary file and a rename), so that a test never reads half
// of it.
//
// Only a regular file is ever written or replaced: a report path (or its temporary twin) that
// names anything else - a device, a pipe, a folder, a link - is refused, since a peer may run
// as root and the rename would put a plain file in place of, say, /dev/null.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace tessaly::test {

class StepReport {
public:
    explicit StepReport(std::string file = {}) : file_(std::move(file)) {}

    void setFile(std::string file) { file_ = std::move(file); }
    void note(const std::string& line) { lines_.push_back(line); }

    // Adds `last` and writes the report; without a file it is only kept. Returns false, with
    // a line on standard error, when the report could not be written or was refused.
    bool write(const std::string& last) {
        note(last);
        if (file_.empty())
            return true;
        struct stat info {};
        if (::lstat(file_.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            return refuse(file_ + " is not a regular file");
        const std::string temp = file_ + ".part";
        // Never opens what is not a regular file, and never waits on a pipe.
        const int fd = ::open(
            temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0)
            return refuse(temp + " cannot be written");
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return refuse(temp + " is not a regular file");
        }
        std::string text;
        for (const std::string& line : lines_)
            text += line + '\n';
        bool written = true;
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                written = false;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        if (!written || std::rename(temp.c_str(), file_.c_str()) != 0) {
            ::unlink(temp.c_str());
            return refuse(file_ + " cannot be written");
        }
        return true;
    }

private:
    static bool refuse(const std::string& why) {
        std::fprintf(stderr, "report refused: %s\n", why.c_str());
        return false;
    }

    std::string file_;
    std::vector<std::string> lines_;
};

}  // namespace tessaly::test
