/*
 * Fingerprints the bent art inside each envelope group while the SVG is written, then stamps each
 * print into the output. SigningXmlWriter passes every call on to the stream writer and tracks
 * depth. A start tag stays pending until its next child, text or end, so its attributes are
 * complete when takePending feeds it to each open envelope's ArtFingerprint. An envelope's
 * easel:bent value is first written as a fixed-width placeholder whose byte offset is recorded,
 * and sign() must then run on the finished bytes to overwrite it.
 */
#include "svg_fingerprint.h"

#include <QIODevice>
#include <QXmlStreamWriter>

#include <charconv>
#include <cmath>
#include <map>

#include "svg_common.h"
#include "svg_css.h"

namespace easel::svg {

namespace {

const QString kPlaceholder = QStringLiteral("0000000000000000");

}  // namespace

void ArtFingerprint::addNumbers(QStringView text) {
    forEachNumber(text, [&](qsizetype at, qsizetype length) {
        // Each number is rounded to hundredths and hashed as its digits, e.g. "12.345" gives
        // 1234.5, rounded to 1235.
        const double hundredths = std::round(text.mid(at, length).toString().toDouble() * 100);
        // Whole numbers of up to six digits print as QByteArray::number prints them; anything
        // else goes through it.
        if (std::abs(hundredths) <= 999999 && !(hundredths == 0 && std::signbit(hundredths))) {
            char digits[16];
            const auto end =
                std::to_chars(digits, digits + sizeof digits, static_cast<long>(hundredths));
            hash_->addData(digits, static_cast<int>(end.ptr - digits));
        } else {
            hash_->addData(QByteArray::number(hundredths));
        }
    });
}

void ArtFingerprint::begin(const QString& localName, const QXmlStreamAttributes& attributes) {
    static const QStringList geometry = {"d",  "points", "x",  "y",  "width", "height",
                                         "cx", "cy",     "r",  "rx", "ry",    "transform",
                                         "x1", "y1",     "x2", "y2"};
    static const QStringList paint = {"fill",         "stroke",        "opacity",
                                      "display",      "visibility",    "stroke-width",
                                      "fill-opacity", "stroke-opacity"};
    hash_->addData(localName.toUtf8());
    // Geometry goes in the fixed order of this list, each name followed by its numbers, so
    // attribute order in the tag does not change the print.
    for (const QString& g : geometry) {
        if (!attributes.hasAttribute(QString(), g))
            continue;
        hash_->addData(g.toUtf8());
        addNumbers(attributes.value(QString(), g));
    }
    std::map<QString, QString> style;
    for (const QString& p : paint)
        if (attributes.hasAttribute(QString(), p))
            style[p] = attributes.value(QString(), p).toString().trimmed().toLower();
    // A style="" value overrides the presentation attribute of the same name, and the map hashes
    // paint sorted by property.
    for (const CssDeclaration& d :
         parseDeclarations(attributes.value(QString(), "style").toString()))
        if (paint.contains(d.property))
            style[d.property] = d.value.trimmed().toLower();
    for (const auto& [k, v] : style)
        hash_->addData((k + ":" + v + ";").toUtf8());
    QString href = attributes.value(kXlinkNs, "href").toString();
    if (href.isEmpty())
        href = attributes.value(QString(), "href").toString();
    hash_->addData(QByteArray::number(qHash(href.trimmed())));
}

QString ArtFingerprint::result() const {
    // Sixteen hex digits, the placeholder's width, which sign() checks before copying.
    return QString::fromLatin1(hash_->result().toHex().left(16));
}

bool isStoredEnvelopePart(const QString& ns, const QString& localName,
                          const QXmlStreamAttributes& attributes) {
    // Elements without a namespace are taken as SVG, as the reader takes them.
    const bool svg = ns.isEmpty() || ns == kSvgNs;
    return (svg && localName == QLatin1String("defs") &&
            attributes.hasAttribute(kEaselNs, "contents")) ||
           (ns == kEaselNs && localName == QLatin1String("mesh"));
}

void SigningXmlWriter::writeStartDocument() {
    xml_.writeStartDocument();
}

void SigningXmlWriter::writeEndDocument() {
    xml_.writeEndDocument();
}

void SigningXmlWriter::writeDefaultNamespace(const QString& ns) {
    xml_.writeDefaultNamespace(ns);
}

void SigningXmlWriter::writeNamespace(const QString& ns, const QString& prefix) {
    xml_.writeNamespace(ns, prefix);
}

void SigningXmlWriter::writeCharacters(const QString& text) {
    takePending();
    xml_.writeCharacters(text);
}

void SigningXmlWriter::writeStartElement(const QString& ns, const QString& name) {
    takePending();
    ++depth_;
    // The fingerprint side treats an unnamespaced element as SVG, though the stream gets the
    // namespace as given.
    pending_.ns = ns.isEmpty() ? kSvgNs : ns;
    pending_.name = name;
    pending_.attributes.clear();
    pending_.envelope = -1;
    pending_.open = true;
    xml_.writeStartElement(ns, name);
}

void SigningXmlWriter::writeAttribute(const QString& name, const QString& value) {
    xml_.writeAttribute(name, value);
    // Only the envelopes around an element look at its attributes.
    if (pending_.open && !signing_.empty())
        pending_.attributes.append(QString(), name, value);
}

void SigningXmlWriter::writeAttribute(const QString& ns, const QString& name,
                                      const QString& value) {
    xml_.writeAttribute(ns, name, value);
    if (!pending_.open)
        return;
    if (!signing_.empty())
        pending_.attributes.append(ns, name, value);
    // Only the first easel:envelope on an SVG <g> opens an envelope; its index into placeholders_
    // and prints_ stays on the pending tag.
    if (ns == kEaselNs && name == QLatin1String("envelope") && pending_.envelope < 0 &&
        pending_.ns == kSvgNs && pending_.name == QLatin1String("g")) {
        xml_.writeAttribute(kEaselNs, "bent", kPlaceholder);
        // The stream has written the value and its closing quote.
        pending_.envelope = static_cast<int>(placeholders_.size());
        // E.g. with the device at 120 after the quote, the placeholder starts at 103.
        placeholders_.push_back(device_.pos() - 1 - kPlaceholder.size());
        prints_.emplace_back();
    }
}

void SigningXmlWriter::takePending() {
    if (!pending_.open)
        return;
    pending_.open = false;
    for (Signing& s : signing_) {
        if (s.skipping)
            continue;
        // A stored part directly inside the envelope is skipped, with all its descendants, by
        // recording its depth.
        if (depth_ == s.depth + 1 &&
            isStoredEnvelopePart(pending_.ns, pending_.name, pending_.attributes)) {
            s.skipping = depth_;
            continue;
        }
        s.print.begin(pending_.name, pending_.attributes);
    }
    // The envelope joins signing_ after the loop, so its own tag goes only into the prints of
    // envelopes around it.
    if (pending_.envelope >= 0)
        signing_.push_back(Signing{ArtFingerprint(), depth_, pending_.envelope});
}

void SigningXmlWriter::writeEndElement() {
    takePending();
    for (Signing& s : signing_) {
        // The envelope's own end tag is not fed to its print, matching its start.
        if (s.depth >= depth_)
            continue;
        if (s.skipping) {
            if (s.skipping == depth_)
                s.skipping = 0;
            continue;
        }
        s.print.end();
    }
    // Envelopes nest, so only the innermost can close here; its print is filed under its index.
    if (!signing_.empty() && signing_.back().depth == depth_) {
        prints_[signing_.back().envelope] = signing_.back().print.result();
        signing_.pop_back();
    }
    --depth_;
    xml_.writeEndElement();
}

void SigningXmlWriter::sign(QByteArray& written) const {
    const QByteArray placeholder = kPlaceholder.toLatin1();
    for (size_t k = 0; k < placeholders_.size(); ++k) {
        const qint64 at = placeholders_[k];
        const QByteArray print = prints_[k].toLatin1();
        // An envelope never closed keeps an empty print and so its placeholder, as does any slot
        // whose bytes no longer hold the placeholder.
        if (print.size() != placeholder.size() || at < 0 ||
            written.mid(static_cast<int>(at), placeholder.size()) != placeholder)
            continue;
        std::copy(print.begin(), print.end(), written.begin() + at);
    }
}

}  // namespace easel::svg
