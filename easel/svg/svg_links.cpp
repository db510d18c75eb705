/*
 * Reads linked drawings from disk to find chains of <image> links that come back to a drawing
 * already on the way. loopThrough canonicalizes the linked path, answers from a cache when it can,
 * and otherwise starts a depth-first search from the document. search reads each file within the
 * size limits, lists its local image links with linkedFiles and recurses, keeping the current
 * chain in `way`. The file budget `read_` spans every call on one finder.
 */
#include "svg_links.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>

#include "bounded_read.h"
#include "svg_limits.h"

namespace easel::svg {

namespace {

// The local files the drawing's <image> elements link to, resolved against `folder`.
QStringList linkedFiles(const QByteArray& xml, const QString& folder) {
    QStringList files;
    // A file refused by the limits yields no links, so the search takes it as leading nowhere.
    if (!markupBeyondLimits(xml).isEmpty())
        return files;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != "image")
            continue;
        const QXmlStreamAttributes a = reader.attributes();
        QString href = a.value("http://www.w3.org/1999/xlink", "href").toString().trimmed();
        if (href.isEmpty())
            href = a.value("href").toString().trimmed();
        if (href.isEmpty() || href.startsWith("data:", Qt::CaseInsensitive))
            continue;
        // file: URLs become paths and other schemes are passed over; a relative path is resolved
        // against `folder`.
        const QUrl url(href);
        if (url.isLocalFile())
            href = url.toLocalFile();
        else if (!url.scheme().isEmpty() && !href.startsWith('/'))
            continue;
        files << QDir(folder).absoluteFilePath(href);
    }
    return files;
}

}  // namespace

LinkLoopFinder::LinkLoopFinder(const QString& document)
    : document_(document.isEmpty() ? QString() : QFileInfo(document).canonicalFilePath()) {}

QStringList LinkLoopFinder::loopThrough(const QString& linked) {
    // Empty when the file does not exist, which counts as no loop.
    const QString file = QFileInfo(linked).canonicalFilePath();
    if (file.isEmpty())
        return {};
    const auto known = known_.find(file);
    if (known != known_.end())
        return *known;
    QStringList way;
    if (!document_.isEmpty())
        way << document_;
    const QStringList loop = search(file, way);
    known_.insert(file, loop);
    return loop;
}

QStringList LinkLoopFinder::search(const QString& file, QStringList& way) {
    // The loop runs from the first visit of `file` back to it: way [doc, a, b] with file a gives
    // [a, b, a].
    if (way.contains(file))
        return way.mid(way.indexOf(file)) << file;
    // Depth is checked first, so a file past the depth costs none of the file budget.
    if (way.size() > kMaxLinkDepth || ++read_ > kMaxLinkedFiles)
        return {};
    QByteArray raw, xml;
    QString error;
    if (readRegularFile(file, kMaxFileBytes, &raw) != ReadStatus::Read ||
        !unpackGzip(raw, kMaxUnpackedBytes, &xml, &error))
        return {};
    way << file;
    for (const QString& next : linkedFiles(xml, QFileInfo(file).absolutePath())) {
        const QString canonical = QFileInfo(next).canonicalFilePath();
        if (canonical.isEmpty())
            continue;
        const QStringList loop = search(canonical, way);
        if (!loop.isEmpty())
            return loop;
    }
    // Popping restores `way` for the caller's next link.
    way.removeLast();
    return {};
}

}  // namespace easel::svg
