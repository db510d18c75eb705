// Takes a picture of the real label window, as a user would see it: serves Tessaly as the
// plug-in would (artwork 300 x 120 pt in a millimetre document), lets it open its window on
// this program's display, and saves the window's part of the screen once its scene has asked
// for the artwork and previewed the starting cone. Not a test: run it under a display, e.g.
//
//   xvfb-run -a -s "-screen 0 1024x768x24" build/dev/tests/app/window_snapshot out.png
//
// Tessaly gets a temporary folder and settings of its own, so its window opens where a first
// run opens it, at (50, 50).
//
// With --installer before the file name it takes the installer window instead, started without
// options, with two Illustrator installations (folders of their own) in a registry stand-in of
// its own. With --easel DRAWING.svg before it, Easel's window with that drawing (for example
// a label bent by `easel --batch`), cut out of the screen where it was drawn.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include "child_process.h"
#include "envelope.h"
#include "fake_plugin.h"
#include "local_socket_server.h"
#include "private_environment.h"
#include "qt_wait.h"

namespace {

class Job : public fxpipe::IServerCallback {
public:
    std::string process_MessageFromClient(const std::string& message) override {
        std::lock_guard<std::mutex> guard(lock_);
        ++requests_;
        return plugin_(fxpipe::unpack_Request(message));
    }
    int requests() {
        std::lock_guard<std::mutex> guard(lock_);
        return requests_;
    }

private:
    std::mutex lock_;
    int requests_ = 0;
    tessaly::test::FakePlugin::Handler plugin_ = tessaly::test::sensiblePlugin(300);
};

int snapInstaller(const QString& picturePath, const QString& folder) {
    const QString registry = QDir(folder).filePath("registry.ini");
    // 2021, whose module is built, and 2020, whose module is not: it shows as unavailable.
    for (const char* release : {"2021", "2020"}) {
        const QString illustrator = QDir(folder).filePath(QString("Adobe Illustrator ") + release);
        QDir(illustrator).mkpath("Plug-ins");
        QSettings standIn(registry, QSettings::IniFormat);
        standIn.beginGroup(
            QString("HKEY_LOCAL_MACHINE/Software/Microsoft/Windows/CurrentVersion/Uninstall/") +
            release);
        standIn.setValue("DisplayName", QString("Adobe Illustrator %1 (Easel)").arg(release));
        standIn.setValue("DisplayVersion", release == std::string("2021") ? "25.0.0" : "24.0.0");
        standIn.setValue("InstallLocation", illustrator);
    }
    qputenv("TESSALY_REGISTRY", registry.toUtf8());
    std::unique_ptr<fxpipe::ChildProcess> child =
        fxpipe::start_ChildProcess(TESSALY_EXECUTABLE, {}, "");
    const pid_t pid = static_cast<pid_t>(child->processId);
    tessaly::test::processEventsFor(3000);  // for the window to be mapped and its scene drawn
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0, 50, 50, 800, 500);
    const bool ok = picture.save(picturePath);
    ::kill(pid, SIGTERM);
    if (!ok) {
        std::fprintf(stderr, "window_snapshot: no picture\n");
    }
    return ok ? 0 : 1;
}

// The smallest rectangle holding every pixel of `picture` that is not the empty screen's black.
QRect drawnPart(const QImage& picture) {
    QRect box;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if ((picture.pixel(x, y) & 0xffffff) != 0) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

int snapEasel(const QString& drawing, const QString& picturePath, const QString& folder) {
    qputenv("TESSALY_REGISTRY", QDir(folder).filePath("registry.ini").toUtf8());
    std::unique_ptr<fxpipe::ChildProcess> child =
        fxpipe::start_ChildProcess(EASEL_EXECUTABLE, {drawing.toStdString()}, "");
    const pid_t pid = static_cast<pid_t>(child->processId);
    tessaly::test::processEventsFor(4000);  // for the window to be mapped and the drawing drawn
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QRect window = drawnPart(screen);
    const bool ok = !window.isEmpty() && screen.copy(window).save(picturePath);
    ::kill(pid, SIGTERM);
    if (!ok) {
        std::fprintf(stderr, "window_snapshot: no picture of Easel\n");
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const bool installer = argc == 3 && std::string(argv[1]) == "--installer";
    const bool easel = argc == 4 && std::string(argv[1]) == "--easel";
    if (argc != 2 && !installer && !easel) {
        std::fprintf(stderr,
                     "usage: window_snapshot [--installer | --easel DRAWING.svg] <picture.png>\n");
        return 2;
    }
    QTemporaryDir dir;
    tessaly::test::usePrivateFolders(dir.path());
    if (installer) {
        return snapInstaller(QString::fromLocal8Bit(argv[2]), dir.path());
    }
    if (easel) {
        return snapEasel(QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath(),
                         QString::fromLocal8Bit(argv[3]), dir.path());
    }

    const std::string name = "tessaly_pipe_snapshot";
    Job job;
    fxpipe::LocalSocketServerImpl server(name, job);
    server.create_Pipe();
    std::unique_ptr<fxpipe::ChildProcess> child =
        fxpipe::start_ChildProcess(TESSALY_EXECUTABLE, {"--pipe=" + name}, "");
    const pid_t pid = static_cast<pid_t>(child->processId);
    std::future<void> served = std::async(std::launch::async, [&] {
        try {
            server.connect(child.get());
        } catch (const std::exception&) {
            // The conversation ends when Tessaly is stopped below.
        }
    });

    bool ok = tessaly::test::processEventsUntil([&] { return job.requests() >= 2; }, 20000);
    if (ok) {
        tessaly::test::processEventsFor(1500);  // for the window to be mapped and drawn
        const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0, 50, 50, 600, 520);
        ok = picture.save(QString::fromLocal8Bit(argv[1]));
    }
    ::kill(pid, SIGTERM);
    served.wait();
    if (!ok) {
        std::fprintf(stderr, "window_snapshot: no picture (requests seen: %d)\n", job.requests());
    }
    return ok ? 0 : 1;
}
