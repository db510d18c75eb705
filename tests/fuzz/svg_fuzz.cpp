// libFuzzer target: Easel's SVG reader from bytes to a document (XML, style sheets, cascade,
// shapes, text with real fonts, kept art through librsvg), then the writer.
//
// The reader resolves linked images against its base folder, an empty temporary folder here.
// Inputs whose links could leave it (absolute paths, "..", file: URLs) are set aside before
// reading, so that the run reads no file a fuzzed input names.
#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "document.h"
#include "preflight.h"
#include "svg.h"

namespace {

QString* baseDir = nullptr;

// Gzip-packed input as the reader unpacks it; empty when it cannot be unpacked in 4 MB.
QByteArray gunzip(const QByteArray& data) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return {};
    QByteArray out(4 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    out.resize(static_cast<int>(z.total_out));
    inflateEnd(&z);
    return status == Z_STREAM_END ? out : QByteArray();
}

bool linksStayInside(const QByteArray& raw) {
    const bool packed = raw.size() >= 2 && uchar(raw[0]) == 0x1f && uchar(raw[1]) == 0x8b;
    const QByteArray data = packed ? gunzip(raw) : raw;
    if (packed && data.isEmpty())
        return false;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        for (const QXmlStreamAttribute& a : xml.attributes()) {
            if (a.name() != QLatin1String("href"))
                continue;
            const QString href = a.value().trimmed().toString();
            const QUrl url(href);
            const QString path = url.isLocalFile() ? url.toLocalFile() : href;
            const bool local = url.scheme().isEmpty() || url.isLocalFile() || href.startsWith('/');
            if (local && (QDir::isAbsolutePath(path) || path.contains("..")))
                return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Text needs fonts; Qt's minimal platform reads them through fontconfig without a display.
    qputenv("QT_QPA_PLATFORM", "minimal:enable_fonts");
    new QGuiApplication(*argc, *argv);  // never destroyed: the run ends by exiting
    static QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    baseDir = new QString(dir.path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const QByteArray data(reinterpret_cast<const char*>(bytes), static_cast<int>(size));
    if (!linksStayInside(data))
        return -1;  // not added to the corpus
    easel::Document document;
    QString error;
    if (!easel::readSvg(data, "fuzz.svg", *baseDir, &document, &error))
        return 0;
    easel::writeSvg(document, *baseDir);
    // Preflight reads what live text and kept art keep of their source.
    document.walk([](const easel::Art& art) {
        if (!art.source.isEmpty())
            easel::summarizeText(art.source);
        return true;
    });
    return 0;
}
