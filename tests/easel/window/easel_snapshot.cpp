// Takes pictures of Easel's window as a user sees it, not a test: opens a drawing (or one of
// N small paths; OUT-open.png), selects all of it and runs "Make From Selection..." with the
// real plug-in and Tessaly from the build's dist folder. With TESSALY_SCRIPT set (see
// HACKING.md) Tessaly commits the cone it names and the picture shows the result
// (OUT-after.png); without, the picture shows the label window over Easel during the job
// (OUT-job.png), and the program then ends, the job with it. Run it under a display:
//
//   xvfb-run -a -s "-screen 0 1280x900x24" build/dev/tests/easel/window/easel_snapshot
//       samples/cup.svg out        (or: --paths 10000 out)
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "../../../bench/many_paths.h"
#include "easel_host.h"
#include "find_action.h"
#include "main_window.h"
#include "plugin_loader.h"

namespace {

void shoot(const QString& file) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(file);
    std::printf("wrote %s\n", qPrintable(file));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QTemporaryDir dir;
    QString drawing = argv[1];
    QString out = argv[2];
    if (drawing == "--paths" && argc >= 4) {
        drawing = dir.filePath("paths.svg");
        QFile f(drawing);
        f.open(QIODevice::WriteOnly);
        f.write(tessaly::bench::manyPathsSvg(QString(argv[2]).toInt()));
        f.close();
        out = argv[3];
    }
    easel::EaselHost host;
    easel::PluginLoader loader(host);
    easel::MainWindow window(host, &loader);
    loader.loadFolder(QDir(DIST_DIR).filePath("easel/Plug-ins"));
    QString error;
    if (!window.openFile(drawing, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    window.resize(1100, 750);
    window.show();
    QTimer::singleShot(1500, [&] {
        shoot(out + "-open.png");
        window.document().walk([&](const easel::Art& a) {
            if (a.parent != easel::kNoArt &&
                window.document().art(a.parent)->parent == easel::kNoArt)
                window.document().art(a.id)->selected = true;
            return true;
        });
        QAction* make = easel::test::findAction(window.objectMenu(), "Make From Selection...");
        if (!make)
            return app.exit(1);
        if (qEnvironmentVariableIsSet("TESSALY_SCRIPT")) {
            // The companion plays the user from the script and commits: a picture of the result.
            make->trigger();
            QTimer::singleShot(3000, [&] {
                shoot(out + "-after.png");
                app.exit(0);
            });
            return;
        }
        // Runs in the job's progress loop, which runs timers: the label window is up by then.
        // The label window goes with the display when the program ends.
        QTimer::singleShot(8000, [&] {
            shoot(out + "-job.png");
            std::fflush(stdout);
            std::_Exit(0);
        });
        make->trigger();
    });
    return app.exec();
}
