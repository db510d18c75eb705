#pragma once

// Waiting in Qt tests: the event loop keeps running, so that timers, queued calls and
// repaints happen meanwhile, and every wait has a deadline. wait_until.h is the same without
// an event loop.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <functional>

namespace tessaly::test {

// Processes events until `done` holds or `milliseconds` have passed; returns whether it holds.
inline bool processEventsUntil(const std::function<bool()>& done, int milliseconds = 10000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Not a busy loop: what is waited for mostly comes from another thread or process.
        QThread::msleep(2);
    }
    return true;
}

// Processes events for `milliseconds`, whatever happens meanwhile.
inline void processEventsFor(int milliseconds) {
    processEventsUntil([] { return false; }, milliseconds);
}

}  // namespace tessaly::test
