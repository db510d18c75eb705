#pragma once

// Watches the plug-in's end of the pipe while the label window waits for its user, so that
// the window closes as soon as the editor that started it has gone (crashed or killed):
// nothing else would tell it, and it would stay open until the user's next change.
//
// GUI thread only: the callback runs from the event loop, never while a request blocks the
// thread (a request reads everything the plug-in sends, so what the watch sees in between is
// the hang-up, or data the plug-in had no business sending, which ends the conversation too).

#include <functional>
#include <memory>

#include "pipe_common.h"

class HostWatch {
public:
    // Watches `pipe` (the connection's hangUpHandle; kNoPipe watches nothing) and calls
    // `hungUp` once when the plug-in's end is gone. The pipe must outlive this object.
    HostWatch(fxpipe::PipeHandle pipe, std::function<void()> hungUp);
    ~HostWatch();
    HostWatch(const HostWatch&) = delete;
    HostWatch& operator=(const HostWatch&) = delete;

private:
    struct Watcher;
    std::unique_ptr<Watcher> watcher_;
};
