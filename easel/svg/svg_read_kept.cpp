#include <QRegularExpression>
#include <QXmlStreamWriter>

#include <functional>

#include "kept_art.h"
#include "svg_reader_impl.h"

namespace easel::svg::input {

// --- Kept elements: their source, with what they refer to -----------------------------------

namespace {

// The namespaces a kept element's source may use, declared once on its outermost element.
void declareNamespaces(QXmlStreamWriter& xml) {
    xml.writeNamespace(kXlinkNs, "xlink");
    xml.writeNamespace(kInkscapeNs, "inkscape");
    xml.writeNamespace(kSodipodiNs, "sodipodi");
    xml.writeDefaultNamespace(kSvgNs);
}

}  // namespace

void Reader::writeNode(QXmlStreamWriter& xml, const Node& node, bool asRoot,
                       const Node* inheritFrom) const {
    xml.writeStartElement(node.ns, node.name);
    std::map<QString, QString> style;
    if (asRoot && inheritFrom) {
        // What the element inherits from where it sat, so that it draws the same alone.
        std::vector<const Node*> chain;
        for (const Node* a = inheritFrom; a; a = a->parent)
            chain.push_back(a);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            for (const auto& [k, v] : (*it)->decl)
                if (inheritedProperties().contains(k))
                    style[k] = v;
    }
    for (const auto& [k, v] : node.decl)
        style[k] = v;
    for (const QXmlStreamAttribute& a : node.attrs) {
        const QString name = a.name().toString();
        if (a.namespaceUri().isEmpty() &&
            (name == "style" || name == "class" || presentationAttributes().contains(name) ||
             (asRoot && name == "transform")))
            continue;
        if (a.namespaceUri().isEmpty())
            xml.writeAttribute(name, a.value().toString());
        else
            xml.writeAttribute(a.namespaceUri().toString(), name, a.value().toString());
    }
    if (!style.empty()) {
        QStringList parts;
        for (const auto& [k, v] : style)
            parts << k + ":" + v;
        xml.writeAttribute("style", parts.join(';'));
    }
    int child = 0;
    size_t text = 0;
    auto flushText = [&](int upTo) {
        while (text < node.texts.size() && node.texts[text].first <= upTo)
            xml.writeCharacters(node.texts[text++].second);
    };
    for (const auto& c : node.children) {
        flushText(child);
        writeNode(xml, *c, false, nullptr);
        ++child;
    }
    flushText(child);
    xml.writeEndElement();
}

QString Reader::serialize(const Node& node, bool asRoot, const Node* inheritFrom) const {
    QString out;
    QXmlStreamWriter xml(&out);
    declareNamespaces(xml);
    writeNode(xml, node, asRoot, inheritFrom);
    return out;
}

// Every element the node (and what it refers to, in turn) refers to by id, as one <defs>.
QString Reader::referencedDefs(const Node& node) const {
    std::vector<const Node*> found;
    std::set<const Node*> seen;
    std::set<const Node*> inside;
    std::function<void(const Node&)> markInside = [&](const Node& n) {
        inside.insert(&n);
        for (const auto& c : n.children)
            markInside(*c);
    };
    markInside(node);
    static const QRegularExpression url("url\\(\\s*['\"]?#([^'\")]+)['\"]?\\s*\\)");
    // What a found element refers to is scanned from a list, not by recursion: a chain of
    // references is as long as the file makes it.
    std::vector<const Node*> pending;
    std::function<void(const Node&)> scan = [&](const Node& n) {
        auto consider = [&](const QString& id) {
            auto it = ids_.find(id);
            if (it == ids_.end() || inside.count(it->second) || seen.count(it->second))
                return;
            seen.insert(it->second);
            found.push_back(it->second);
            pending.push_back(it->second);
        };
        for (const QXmlStreamAttribute& a : n.attrs) {
            const QString v = a.value().toString();
            if (a.name() == QLatin1String("href") && v.startsWith('#'))
                consider(v.mid(1));
            auto matches = url.globalMatch(v);
            while (matches.hasNext())
                consider(matches.next().captured(1));
        }
        for (const auto& [k, v] : n.decl) {
            auto matches = url.globalMatch(v);
            while (matches.hasNext())
                consider(matches.next().captured(1));
        }
        for (const auto& c : n.children)
            scan(*c);
    };
    scan(node);
    while (!pending.empty()) {
        const Node* next = pending.back();
        pending.pop_back();
        scan(*next);
    }
    if (found.empty())
        return QString();
    QString out;
    QXmlStreamWriter xml(&out);
    declareNamespaces(xml);
    xml.writeStartElement(kSvgNs, "defs");
    for (const Node* n : found)
        writeNode(xml, *n, false, nullptr);
    xml.writeEndElement();
    return out;
}

ArtId Reader::makeKept(const Node& node, const Context& inner, const QString& why) {
    Art art;
    art.type = kKeptArt;
    common(node, art);
    art.toDocument = inner.ctm;
    art.source = serialize(node, true, node.parent);
    art.defs = referencedDefs(node);
    QRectF extent;
    QString error;
    // Kept art is looked for over the page and as much again around it.
    const QRectF page = pageArea_.adjusted(-pageArea_.width() / 2, -pageArea_.height() / 2,
                                           pageArea_.width() / 2, pageArea_.height() / 2);
    const QRectF search = inner.ctm.isInvertible() ? inner.ctm.inverted().mapRect(page) : QRectF();
    if (!keptExtent(art.source, art.defs, search, &extent, &error)) {
        warn(node, QString("<%1> cannot be drawn (%2); it is kept in the document and written "
                           "back unchanged")
                       .arg(node.name, error));
    } else {
        art.frame = extent;
        // Drawn blank where its filter or mask was meant to show it: said, never silent.
        const QString effect = node.prop("filter").trimmed();
        if (extent.isEmpty() && !effect.isEmpty() && effect != "none")
            warn(node, QString("<%1> draws nothing with filter \"%2\" as librsvg draws it")
                           .arg(node.name, effect));
    }
    if (!why.isEmpty())
        warn(node, why);
    return create(std::move(art));
}

}  // namespace easel::svg::input
