#pragma once

// Bridges between the job thread and the host's main thread.
//
// The plug-in touches the document only on the host's main thread, while a label job talks to
// the companion on a thread of its own. The job thread hands work over with ThreadQueue::call;
// the main thread meanwhile sits in ModalWindow::runLoop, which runs those calls, lets the host
// repaint and ignores the user's input until endLoop.

#include <functional>
#include <memory>

namespace plugin {

class ThreadQueue {
public:
    virtual ~ThreadQueue() = default;

    // Queues `function` for the main thread; callable from any thread.
    // wait = true: returns after the main thread has run it and every call queued before it.
    //   Called on the main thread itself, the pending calls run at once.
    // wait = false: returns at once; the call runs with the next batch that a waiting call (or
    //   the queue's destruction) triggers, not before.
    // Calls run one after another, in the order queued, with the queue's lock held: a queued
    // call must not queue another call on the same queue and must not let an exception escape.
    virtual void call(std::function<void()> function, bool wait) = 0;
};

// Builds a queue on the calling thread, which must be the main thread. Whoever drops the last
// reference, every pending call still runs, on the main thread, before the queue's storage goes.
std::shared_ptr<ThreadQueue> createThreadQueue();

// Main thread, while no loop runs: handles every call message that is waiting (sent or
// posted), the way the host's own loop would.
void dispatchPendingCalls();

class ModalWindow {
public:
    virtual ~ModalWindow() = default;

    // Main thread only. Runs calls sent by other threads and lets the host repaint, discarding
    // everything else, until endLoop. Returns at once if endLoop already ran.
    virtual void runLoop() = 0;

    // Ends the loop; callable from any thread, before or during runLoop. A second call does
    // nothing.
    virtual void endLoop() = 0;
};

// Opaque handle of the host's main window; the progress window belongs to it.
using HostWindowHandle = void*;

// Builds the hidden progress window on the main thread. `repaint` is called on the main thread
// while the loop waits, so that the host can redraw while its input stays blocked; it may be
// empty.
std::shared_ptr<ModalWindow> createModalWindow(HostWindowHandle parent,
                                               std::function<void()> repaint);

}  // namespace plugin
