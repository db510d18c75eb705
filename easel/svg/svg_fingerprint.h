#pragma once

// The fingerprint of the bent art Easel writes for an envelope (easel:bent), worked out the
// same way by the reader, from the element tree of a file, and by the writer, from what it
// writes as it writes it, so that writing never reads its own output back.
//
// It covers the envelope's children other than its stored contents (<defs easel:contents>)
// and its mesh (easel:mesh), in document order: each element's local name, the numbers of
// its geometry attributes (to 0.01), its paint (attributes and style="", trimmed, lower
// case), its link, then its children and an end mark. Files already carry these values, so
// what goes into the hash never changes.

#include <QCryptographicHash>
#include <QString>
#include <QStringView>
#include <QXmlStreamAttributes>

#include <memory>
#include <vector>

class QIODevice;
class QXmlStreamWriter;

namespace easel::svg {

class ArtFingerprint {
public:
    ArtFingerprint() : hash_(std::make_unique<QCryptographicHash>(QCryptographicHash::Sha1)) {}
    // An element begins: its children follow, then end().
    void begin(const QString& localName, const QXmlStreamAttributes& attributes);
    void end() { hash_->addData("/", 1); }
    // 16 hexadecimal digits.
    QString result() const;

private:
    void addNumbers(QStringView text);
    std::unique_ptr<QCryptographicHash> hash_;  // movable
};

// Whether a child of an envelope element is one of its stored parts (contents or mesh), which
// the fingerprint leaves out.
bool isStoredEnvelopePart(const QString& ns, const QString& localName,
                          const QXmlStreamAttributes& attributes);

// Each number in `text` as a reader of numbers in any attribute finds them: an optional sign,
// digits with an optional point (or a point and digits), an optional exponent; the search
// goes on after each. `found` gets the offset and length of each.
template <typename Found>
void forEachNumber(QStringView text, Found found) {
    const qsizetype n = text.size();
    auto digit = [&](qsizetype k) { return k < n && text[k] >= u'0' && text[k] <= u'9'; };
    auto digits = [&](qsizetype k) {
        while (digit(k))
            ++k;
        return k;
    };
    qsizetype i = 0;
    while (i < n) {
        qsizetype j = i;
        if (text[j] == u'+' || text[j] == u'-')
            ++j;
        if (digit(j)) {
            j = digits(j);
            if (j < n && text[j] == u'.')
                j = digits(j + 1);
        } else if (j < n && text[j] == u'.' && digit(j + 1)) {
            j = digits(j + 1);
        } else {
            ++i;
            continue;
        }
        if (j < n && (text[j] == u'e' || text[j] == u'E')) {
            qsizetype k = j + 1;
            if (k < n && (text[k] == u'+' || text[k] == u'-'))
                ++k;
            if (digit(k))
                j = digits(k);
        }
        found(i, j - i);
        i = j;
    }
}

// Stands in for the QXmlStreamWriter the SVG writer writes through, and signs every envelope
// (<g easel:envelope>) it writes: a placeholder easel:bent goes right after easel:envelope,
// and sign() puts the fingerprints in once the document is complete. The stream must write
// straight to `device` (as QXmlStreamWriter does) and `device` must be the output from its
// start.
class SigningXmlWriter {
public:
    SigningXmlWriter(QXmlStreamWriter& xml, QIODevice& device) : xml_(xml), device_(device) {}

    void writeStartDocument();
    void writeEndDocument();
    void writeDefaultNamespace(const QString& ns);
    void writeNamespace(const QString& ns, const QString& prefix);
    void writeStartElement(const QString& ns, const QString& name);
    void writeAttribute(const QString& name, const QString& value);
    void writeAttribute(const QString& ns, const QString& name, const QString& value);
    void writeCharacters(const QString& text);
    void writeEndElement();

    // Puts each envelope's fingerprint over its placeholder in `written`, the whole output.
    void sign(QByteArray& written) const;

private:
    // The element whose start tag is being written, until its first child or its end.
    struct Pending {
        QString ns;
        QString name;
        QXmlStreamAttributes attributes;
        int envelope = -1;  // its number among the envelopes, when it is one
        bool open = false;
    };
    // An envelope being written: its fingerprint so far, how deep it is, and how deep the
    // stored part being passed over is (0: none).
    struct Signing {
        ArtFingerprint print;
        int depth;
        int envelope;
        int skipping = 0;
    };
    void takePending();

    QXmlStreamWriter& xml_;
    QIODevice& device_;
    int depth_ = 0;
    Pending pending_;
    std::vector<Signing> signing_;
    std::vector<qint64> placeholders_;  // where each envelope's value is in the output
    std::vector<QString> prints_;
};

}  // namespace easel::svg
