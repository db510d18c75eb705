#pragma once

// Holds back what this process and the children it starts write to standard output, so that
// Easel can put its own line ahead of the companion's answer, which must stay the last line.
// Used from one thread; the children inherit the capture when started while it runs.

#include <QByteArray>

namespace easel {

class StdoutCapture {
public:
    // Starts capturing; when that is impossible, output goes straight through.
    StdoutCapture();
    // Restores standard output; anything not yet taken by finish() is written out.
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Restores standard output and returns what was written meanwhile.
    QByteArray finish();

private:
    int saved_ = -1;
    void* file_ = nullptr;  // the FILE* holding the captured bytes
};

}  // namespace easel
