// Writes the seeds of the SVG, CSS and path-data fuzz targets from real SVG files: each file
// whole (as given, so packed .svgz stays packed), the text of its <style> elements and style=""
// attributes, and its path data (d=""). Seeds are named by their content's hash, so the same
// text from many files is one seed; over `maxBytes` is left out, as the fuzzer would cut it.
//
//   svg_seeds MAX_BYTES FOLDER FILE...   (writes FOLDER/svg, FOLDER/css, FOLDER/path)
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

void put(const QString& folder, const QByteArray& bytes, int maxBytes) {
    if (bytes.trimmed().isEmpty() || bytes.size() > maxBytes)
        return;
    const QString name = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16);
    QFile out(folder + "/" + name);
    if (out.exists())
        return;
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "svg_seeds: cannot write %s\n", qPrintable(out.fileName()));
        std::exit(1);
    }
}

// Style and path data from an SVG that reads as XML (packed files give only themselves).
void split(const QByteArray& data, const QString& folder, int maxBytes) {
    QXmlStreamReader xml(data);
    QByteArray style;
    bool inStyle = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                inStyle = xml.name() == QLatin1String("style");
                for (const QXmlStreamAttribute& a : xml.attributes()) {
                    if (a.name() == QLatin1String("style"))
                        put(folder + "/css", a.value().toUtf8(), maxBytes);
                    else if (a.name() == QLatin1String("d"))
                        put(folder + "/path", a.value().toUtf8(), maxBytes);
                }
                break;
            case QXmlStreamReader::Characters:
                if (inStyle)
                    style += xml.text().toUtf8();
                break;
            case QXmlStreamReader::EndElement:
                if (inStyle)
                    put(folder + "/css", style, maxBytes);
                inStyle = false;
                style.clear();
                break;
            default:
                break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = false;
    const int maxBytes = args.value(1).toInt(&ok);
    if (args.size() < 3 || !ok || maxBytes <= 0) {
        std::fprintf(stderr, "usage: svg_seeds MAX_BYTES FOLDER FILE...\n");
        return 2;
    }
    const QString folder = args[2];
    for (const char* kind : {"svg", "css", "path"})
        QDir().mkpath(folder + "/" + kind);
    for (int i = 3; i < args.size(); ++i) {
        QFile in(args[i]);
        if (!in.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "svg_seeds: cannot read %s\n", qPrintable(args[i]));
            return 1;
        }
        const QByteArray data = in.readAll();
        put(folder + "/svg", data, maxBytes);
        split(data, folder, maxBytes);
    }
    return 0;
}
