// Renders the scenes' images from the drawings in this folder, into the folder above, in the
// three densities of Qt's high-resolution naming (name.png, name@2x.png, name@3x.png).
//
//   render_qml_images <folder of the drawings> <images folder>
//
// A header button's drawing uses the colour "currentColor", which becomes the colour of each
// of its six looks (active or not; normal, hovered or pressed). The images are committed;
// run this (the target `qml_images`) after changing a drawing.

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace {

struct Look {
    const char* name;
    const char* colour;
};

const Look kLooks[] = {
    {"active-normal", "#e5c501"},   {"active-hover", "#f2d84a"},   {"active-pressed", "#c4a800"},
    {"inactive-normal", "#8b8a94"}, {"inactive-hover", "#c9c8d0"}, {"inactive-pressed", "#6f6e78"},
};

const char* const kButtons[] = {"label", "about", "settings", "help"};
const char* const kPictures[] = {"logo", "about-quillmoor-icon"};

bool render(const QByteArray& svg, const QString& outputBase) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        return false;
    }
    for (int scale = 1; scale <= 3; ++scale) {
        QImage image(renderer.defaultSize() * scale, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        const QString suffix = scale == 1 ? QString(".png") : QString("@%1x.png").arg(scale);
        if (!image.save(outputBase + suffix)) {
            return false;
        }
    }
    return true;
}

QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_qml_images <drawings folder> <images folder>\n");
        return 2;
    }
    const QDir source(QString::fromLocal8Bit(argv[1]));
    const QDir output(QString::fromLocal8Bit(argv[2]));
    bool ok = true;
    for (const char* button : kButtons) {
        const QByteArray drawing = read(source.filePath(QString(button) + ".svg"));
        for (const Look& look : kLooks) {
            QByteArray coloured = drawing;
            coloured.replace("currentColor", look.colour);
            ok = render(coloured, output.filePath(QString("%1-%2").arg(button, look.name))) && ok;
        }
    }
    for (const char* picture : kPictures) {
        ok = render(read(source.filePath(QString(picture) + ".svg")), output.filePath(picture)) &&
             ok;
    }
    if (!ok) {
        std::fprintf(stderr, "render_qml_images: a drawing could not be read or written\n");
    }
    return ok ? 0 : 1;
}
