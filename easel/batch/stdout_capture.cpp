/*
 * Points descriptor 1 at an anonymous temporary file, so output from this process and from
 * children started meanwhile is held back. finish puts the real standard output back and reads the
 * file; if any setup step fails, capture stays off.
 */
#include "stdout_capture.h"

#include <cstdio>

#include "stdout_capture_platform.h"

namespace easel {

StdoutCapture::StdoutCapture() {
    // Flushing first keeps bytes buffered before the switch on their own side of it.
    std::fflush(stdout);
    std::FILE* file = std::tmpfile();
    if (!file)
        return;
    const int out = platform::stdoutDescriptor();
    saved_ = platform::duplicate(out);
    if (saved_ < 0 || !platform::redirect(platform::descriptorOf(file), out)) {
        if (saved_ >= 0)
            platform::closeDescriptor(saved_);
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
    platform::redirect(saved_, platform::stdoutDescriptor());
    platform::closeDescriptor(saved_);
    saved_ = -1;
    std::FILE* file = static_cast<std::FILE*>(file_);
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
