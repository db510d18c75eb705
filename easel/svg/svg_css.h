#pragma once

// CSS style sheets as SVG files carry them in <style>: rules of selectors and declarations,
// matched against the file's elements with CSS's precedence (selector weight, then order, then
// !important). Selectors: type, universal, #id, .class, [attr], [attr=value], [attr~=value],
// :first-child, and the descendant, child (>), adjacent (+) and sibling (~) combinators;
// comments and at-rules (@media, @font-face, @import) are skipped. A rule whose selector
// cannot be read is ignored, as browsers do; so is one of more than 256 compound selectors,
// and @media nested more than 16 deep.
//
// Matching costs at most a test per compound selector and element it looks at, however the
// combinators branch: a hostile sheet over deep nesting cannot make it backtrack without end.

#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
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
    // Its place among its siblings, 1 for the first (for :nth-child). Counted along the
    // previous siblings unless the element knows it.
    virtual int siblingIndex() const {
        int index = 1;
        for (const CssElement* p = previousSibling(); p; p = p->previousSibling())
            ++index;
        return index;
    }
};

struct CssDeclaration {
    QString property;
    QString value;
    bool important = false;
};

// Parses `text` into declarations ("a: b; c: d !important").
std::vector<CssDeclaration> parseDeclarations(const QString& text);

class StyleSheet {
    class Memo;

public:
    // Remembers what selectors found of the elements of one tree, for matching every element
    // of it: a search along many siblings or ancestors is then done once, not again for each
    // element that asks. The elements must stay alive and unchanged while it is in use, the
    // sheet too; one thread. It holds at most about a million answers, then starts afresh.
    class Session {
    public:
        Session();
        ~Session();

    private:
        friend class StyleSheet;
        std::unique_ptr<Memo> memo_;
    };

    // Adds the rules of one <style> element's text, after those added before.
    void add(const QString& text);

    // The declarations of every matching rule, in the order they apply (lowest precedence
    // first); the !important ones among them apply after the element's own style="".
    // `session`, when given, carries what was found over to the next elements of the tree.
    std::vector<CssDeclaration> matching(const CssElement& element,
                                         Session* session = nullptr) const;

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
        // Shared by the selectors of one list ("a, b { ... }").
        std::shared_ptr<const std::vector<CssDeclaration>> declarations;
        int serial = 0;  // its place in rules_
    };
    // Rules in the order they apply: by selector weight, then as they came.
    using Ordered = std::map<std::pair<int, int>, const Rule*>;
    class Matcher;
    void add(const QString& text, int mediaDepth);
    static bool parseSelector(const QString& text, Selector* out);
    static bool matchesSimple(const Simple& s, const CssElement& e);

    std::deque<Rule> rules_;  // as they came; a deque, so that the pointers below stay valid
    // The rules whose last compound selector names an element type, by that type, and the
    // rules for any type: an element is tried only against the rules that can match it.
    std::map<QString, Ordered> byType_;
    Ordered anyType_;
};

}  // namespace easel::svg
