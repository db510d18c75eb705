#include <QXmlStreamReader>

#include "bounded_read.h"
#include "svg_limits.h"
#include "svg_reader_impl.h"

namespace easel::svg::input {

std::unique_ptr<Node> parseXml(const QByteArray& raw) {
    QByteArray data;
    QString error;
    if (!unpackGzip(raw, kMaxUnpackedBytes, &data, &error))
        throw ReadError{error, 0};
    if (data.trimmed().isEmpty())
        throw ReadError{"the file is empty", 0};
    error = markupBeyondLimits(data);
    if (!error.isEmpty())
        throw ReadError{error, 0};
    QXmlStreamReader xml(data);
    std::unique_ptr<Node> root;
    std::vector<Node*> stack;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::StartElement: {
                if (stack.size() >= kMaxNesting)
                    throw ReadError{
                        QString("elements are nested more than %1 deep").arg(kMaxNesting),
                        xml.lineNumber()};
                auto node = std::make_unique<Node>();
                // Files written by hand often omit the SVG namespace; take them as SVG.
                node->ns = xml.namespaceUri().isEmpty() ? kSvgNs : xml.namespaceUri().toString();
                node->name = xml.name().toString();
                node->attrs = xml.attributes();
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
