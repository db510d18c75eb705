// Takes a picture of Easel's window with View > On the Cup... open, as a user would see it: opens
// the drawing, selects its first Tessaly label, opens the view beside the window and saves the
// screen. Not a test: run it under a display, e.g.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" build/dev/tests/easel/window/cup_view_snapshot
//       label.svg out.png
//
// where label.svg holds a label made by a job (easel --batch ... --output label.svg).

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

#include "cup_view.h"
#include "easel_host.h"
#include "main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: cup_view_snapshot DRAWING.svg OUT.png" << Qt::endl;
        return 2;
    }
    easel::EaselHost host;
    easel::MainWindow window(host, nullptr);
    QString error;
    if (!window.openFile(QString::fromLocal8Bit(argv[1]), &error)) {
        err << error << Qt::endl;
        return 1;
    }
    const easel::ArtId label = easel::findLabelEnvelope(window.document(), false);
    if (label == easel::kNoArt) {
        err << "no Tessaly label in " << argv[1] << Qt::endl;
        return 1;
    }
    window.document().art(label)->selected = true;
    window.documentChanged();
    window.setGeometry(20, 40, 700, 560);
    window.show();
    window.showOnTheCup();
    window.cupDialog()->move(740, 40);
    int status = 1;
    // Long enough for the window manager-less display to show both windows and paint them.
    QTimer::singleShot(1500, [&] {
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        status = shot.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return status;
}
