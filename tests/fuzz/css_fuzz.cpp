// libFuzzer target: a <style> sheet's text parsed into rules, and matched against every element
// of a small fixed tree (deep enough for backtracking over ancestors to show, with siblings,
// ids, classes and attributes for every kind of selector), through one session for the tree
// as the reader does and alone, which must agree; and the same text as a style=""
// attribute's declarations.
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "svg_css.h"

namespace {

struct Element : easel::svg::CssElement {
    QString name;
    std::map<QString, QString> attributes;
    const Element* parent = nullptr;
    const Element* previous = nullptr;

    QString localName() const override { return name; }
    QString attribute(const QString& n) const override {
        const auto it = attributes.find(n);
        return it == attributes.end() ? QString() : it->second;
    }
    bool hasAttribute(const QString& n) const override { return attributes.count(n) > 0; }
    const CssElement* parentElement() const override { return parent; }
    const CssElement* previousSibling() const override { return previous; }
};

// <svg> holding 40 nested <g> (every third with a class, ids g0...), whose innermost holds
// a <rect>, a <circle class="a b"> and a <path id="p" data-x="1 2">, each after the other.
std::vector<std::unique_ptr<Element>> makeTree() {
    std::vector<std::unique_ptr<Element>> all;
    auto add = [&](const QString& name, const Element* parent, const Element* previous) {
        all.push_back(std::make_unique<Element>());
        all.back()->name = name;
        all.back()->parent = parent;
        all.back()->previous = previous;
        return all.back().get();
    };
    Element* parent = add("svg", nullptr, nullptr);
    parent->attributes["viewBox"] = "0 0 10 10";
    for (int i = 0; i < 40; ++i) {
        Element* g = add("g", parent, nullptr);
        g->attributes["id"] = QString("g%1").arg(i);
        if (i % 3 == 0)
            g->attributes["class"] = "layer x";
        parent = g;
    }
    Element* rect = add("rect", parent, nullptr);
    rect->attributes["width"] = "4";
    Element* circle = add("circle", parent, rect);
    circle->attributes["class"] = "a b";
    Element* path = add("path", parent, circle);
    path->attributes["id"] = "p";
    path->attributes["data-x"] = "1 2";
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto tree = makeTree();
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    easel::svg::parseDeclarations(text);
    easel::svg::StyleSheet sheet;
    sheet.add(text);
    easel::svg::StyleSheet::Session session;
    for (const auto& element : tree) {
        const auto alone = sheet.matching(*element);
        const auto inSession = sheet.matching(*element, &session);
        const bool same = std::equal(
            alone.begin(), alone.end(), inSession.begin(), inSession.end(),
            [](const easel::svg::CssDeclaration& a, const easel::svg::CssDeclaration& b) {
                return a.property == b.property && a.value == b.value && a.important == b.important;
            });
        if (!same) {
            std::fprintf(stderr, "<%s> matches other rules in a session than alone\n",
                         qPrintable(element->name));
            std::abort();
        }
    }
    return 0;
}
