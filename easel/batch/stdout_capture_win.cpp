#include "stdout_capture.h"

#include <io.h>

#include <cstdio>

namespace easel {

namespace {
constexpr int kStdout = 1;
}  // namespace

StdoutCapture::StdoutCapture() {
    std::fflush(stdout);
    FILE* file = std::tmpfile();
    if (!file)
        return;
    saved_ = ::_dup(kStdout);
    if (saved_ < 0 || ::_dup2(::_fileno(file), kStdout) < 0) {
        if (saved_ >= 0)
            ::_close(saved_);
        saved_ = -1;
        std::fclose(file);
        return;
    }
    file_ = file;
}

StdoutCapture::~StdoutCapture() {
    const QByteArray rest = finish();
    std::fwrite(rest.constData(), 1, static_cast<size_t>(rest.size()), stdout);
    std::fflush(stdout);
}

QByteArray StdoutCapture::finish() {
    QByteArray captured;
    if (saved_ < 0)
        return captured;
    std::fflush(stdout);
    ::_dup2(saved_, kStdout);
    ::_close(saved_);
    saved_ = -1;
    FILE* file = static_cast<FILE*>(file_);
    file_ = nullptr;
    std::rewind(file);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        captured.append(buffer, static_cast<int>(n));
    std::fclose(file);
    return captured;
}

}  // namespace easel
