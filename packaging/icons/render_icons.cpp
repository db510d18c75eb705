// Renders the desktop icons from their drawings in the hicolor theme's sizes, beside them:
// name.svg becomes name-16.png ... name-256.png. The PNGs are committed; run this (the target
// `icons`) after changing a drawing.
//
//   render_icons <folder of the drawings>

#include <cstdio>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_icons <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (const char* name : {"tessaly", "easel"}) {
        QSvgRenderer renderer(folder.filePath(QString("%1.svg").arg(name)));
        if (!renderer.isValid()) {
            std::fprintf(stderr, "render_icons: cannot read %s.svg\n", name);
            return 1;
        }
        for (int size : {16, 32, 48, 64, 128, 256}) {
            QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter);
            painter.end();
            if (!image.save(folder.filePath(QString("%1-%2.png").arg(name).arg(size)))) {
                std::fprintf(stderr, "render_icons: cannot write %s-%d.png\n", name, size);
                return 1;
            }
        }
    }
    return 0;
}
