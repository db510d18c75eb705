#pragma once

// CSS style sheets as SVG files carry them in <style>: rules of selectors and declarations,
// matched against the file's elements with CSS's precedence (selector weight, then order, then
// !important). Selectors: type, universal, #id, .class, [attr], [attr=value], [attr~=value],
// :first-child, and the descendant, child (>), adjacent (+) and sibling (~) combinators;
// comments and at-rules (@media, @font-face, @import) are skipped. A rule whose selector
// cannot be read is ignored, as browsers do.

#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace easel::svg {

// What a selector needs to know about an element.
struct CssElement {
    virtual ~CssElement() = default;
    virtual QString localName() const = 0;
    virtual QString attribute(const QString& name) const = 0;
    virtual bool hasAttribute(const QString& name) const = 0;
    virtual const CssElement* parentElement() const = 0;
    virtual const CssElement* previousSibling() const = 0;
};

struct CssDeclaration {
    QString property;
    QString value;
    bool important = false;
};

// Parses `text` into declarations ("a: b; c: d !important").
std::vector<CssDeclaration> parseDeclarations(const QString& text);

class StyleSheet {
public:
    // Adds the rules of one <style> element's text, after those added before.
    void add(const QString& text);

    // The declarations of every matching rule, in the order they apply (lowest precedence
    // first); the !important ones among them apply after the element's own style="".
    std::vector<CssDeclaration> matching(const CssElement& element) const;

private:
    struct Simple {    // one compound selector: type and conditions, no combinator
        QString type;  // empty or "*" for any
        std::vector<std::function<bool(const CssElement&)>> tests;
    };
    struct Selector {
        std::vector<Simple> parts;   // left to right
        std::vector<QChar> joiners;  // between parts: ' ', '>', '+', '~'
        int weight = 0;
    };
    struct Rule {
        Selector selector;
        std::vector<CssDeclaration> declarations;
    };
    static bool parseSelector(const QString& text, Selector* out);
    static bool matches(const Selector& s, int index, const CssElement& e);
    static bool matchesSimple(const Simple& s, const CssElement& e);

    std::vector<Rule> rules_;
};

}  // namespace easel::svg
