#include "host_watch.h"

#include <QSocketNotifier>

// The socket turns readable when the server hangs up (a read would return the end of the
// stream), which Qt's event loop reports as a read notification.
struct HostWatch::Watcher {
    QSocketNotifier notifier;
    std::function<void()> hungUp;

    Watcher(int fd, std::function<void()> callback)
        : notifier(fd, QSocketNotifier::Read), hungUp(std::move(callback)) {
        QObject::connect(&notifier, &QSocketNotifier::activated, [this] {
            // Nothing reads the socket here, so the notifier would fire again and again.
            notifier.setEnabled(false);
            hungUp();
        });
    }
};

HostWatch::HostWatch(fxpipe::PipeHandle pipe, std::function<void()> hungUp) {
    if (pipe != fxpipe::kNoPipe) {
        watcher_ = std::make_unique<Watcher>(static_cast<int>(pipe), std::move(hungUp));
    }
}

HostWatch::~HostWatch() = default;
