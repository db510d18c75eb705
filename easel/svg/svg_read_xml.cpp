#include <QBuffer>
#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

#include "bounded_read.h"
#include "svg_limits.h"
#include "svg_reader_impl.h"

namespace easel::svg::input {

namespace {

// Whether the data is blank, as trimming it would find, without copying a file of megabytes.
bool blank(const QByteArray& data) {
    return std::all_of(data.begin(), data.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    });
}

// Element and attribute names and namespaces repeat throughout a file: one shared copy of each
// instead of a string made per element. A file of endless distinct names stops being shared
// once the table is full, so looking up stays cheap.
class Names {
public:
    QString operator()(const QStringRef& name) {
        for (const QString& known : known_)
            if (known == name)
                return known;
        QString made = name.toString();
        if (known_.size() < kMost)
            known_.push_back(made);
        return made;
    }

private:
    static constexpr size_t kMost = 64;
    std::vector<QString> known_;
};

// The element's attributes copied out of the reader. Keeping the reader's own would keep its
// whole text buffer alive per element and make it allocate a new one for the next: the larger
// part of the time and memory of reading a file of many paths.
QXmlStreamAttributes copyAttributes(const QXmlStreamAttributes& from, Names& names) {
    QXmlStreamAttributes to;
    to.reserve(from.size());
    for (const QXmlStreamAttribute& a : from)
        to.append(names(a.namespaceUri()), names(a.name()), a.value().toString());
    return to;
}

}  // namespace

std::unique_ptr<Node> parseXml(const QByteArray& raw) {
    QByteArray data;
    QString error;
    if (!unpackGzip(raw, kMaxUnpackedBytes, &data, &error))
        throw ReadError{error, 0};
    if (blank(data))
        throw ReadError{"the file is empty", 0};
    error = markupBeyondLimits(data);
    if (!error.isEmpty())
        throw ReadError{error, 0};
    // Read through a device, the reader decodes the file a block at a time; given the bytes
    // whole it holds all of them decoded at once, twice the file's size for as long as it
    // reads.
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&device);
    std::unique_ptr<Node> root;
    std::vector<Node*> stack;
    Names names;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::StartElement: {
                if (stack.size() >= kMaxNesting)
                    throw ReadError{
                        QString("elements are nested more than %1 deep").arg(kMaxNesting),
                        xml.lineNumber()};
                auto node = std::make_unique<Node>();
                // Files written by hand often omit the SVG namespace; take them as SVG.
                node->ns = xml.namespaceUri().isEmpty() ? kSvgNs : names(xml.namespaceUri());
                node->name = names(xml.name());
                node->attrs = copyAttributes(xml.attributes(), names);
                node->line = xml.lineNumber();
                Node* made = node.get();
                if (stack.empty()) {
                    root = std::move(node);
                } else {
                    made->parent = stack.back();
                    if (!stack.back()->children.empty()) {
                        made->previous = stack.back()->children.back().get();
                        made->index = made->previous->index + 1;
                    }
                    stack.back()->children.push_back(std::move(node));
                }
                stack.push_back(made);
                break;
            }
            case QXmlStreamReader::EndElement:
                stack.pop_back();
                break;
            case QXmlStreamReader::Characters:
                if (!stack.empty()) {
                    Node* n = stack.back();
                    n->texts.emplace_back(static_cast<int>(n->children.size()),
                                          xml.text().toString());
                }
                break;
            default:
                break;
        }
    }
    if (xml.hasError()) {
        throw ReadError{QString("column %1: %2").arg(xml.columnNumber()).arg(xml.errorString()),
                        xml.lineNumber()};
    }
    if (!root)
        throw ReadError{"the file holds no XML element", 0};
    return root;
}

}  // namespace easel::svg::input
