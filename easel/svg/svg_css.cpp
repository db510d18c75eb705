#include "svg_css.h"

#include <QRegularExpression>

#include <algorithm>

namespace easel::svg {

namespace {

QString stripComments(QString text) {
    static const QRegularExpression comment("/\\*.*?\\*/",
                                            QRegularExpression::DotMatchesEverythingOption);
    text.remove(comment);
    text.remove(QStringLiteral("<!--"));
    text.remove(QStringLiteral("-->"));
    return text;
}

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == '-' || c == '_' || c == '\\' || c.unicode() > 127;
}

}  // namespace

std::vector<CssDeclaration> parseDeclarations(const QString& text) {
    std::vector<CssDeclaration> out;
    for (const QString& part : stripComments(text).split(';', Qt::SkipEmptyParts)) {
        const int colon = part.indexOf(':');
        if (colon <= 0)
            continue;
        CssDeclaration d;
        d.property = part.left(colon).trimmed().toLower();
        d.value = part.mid(colon + 1).trimmed();
        static const QRegularExpression important("!\\s*important\\s*$",
                                                  QRegularExpression::CaseInsensitiveOption);
        const auto m = important.match(d.value);
        if (m.hasMatch()) {
            d.important = true;
            d.value = d.value.left(m.capturedStart()).trimmed();
        }
        if (!d.property.isEmpty())
            out.push_back(d);
    }
    return out;
}

bool StyleSheet::parseSelector(const QString& text, Selector* out) {
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    int ids = 0, classes = 0, types = 0;
    Simple current;
    bool haveCurrent = false;
    QChar pendingJoin = 0;
    int i = 0;
    auto finishSimple = [&]() {
        if (!haveCurrent)
            return;
        if (!out->parts.empty())
            out->joiners.push_back(pendingJoin.isNull() ? QChar(' ') : pendingJoin);
        out->parts.push_back(std::move(current));
        current = Simple{};
        haveCurrent = false;
        pendingJoin = 0;
    };
    auto readName = [&]() {
        const int start = i;
        while (i < s.size() && isNameChar(s[i]))
            ++i;
        return s.mid(start, i - start);
    };
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) {
            finishSimple();
            if (!out->parts.empty() && pendingJoin.isNull())
                pendingJoin = ' ';
            ++i;
        } else if (c == '>' || c == '+' || c == '~') {
            finishSimple();
            if (out->parts.empty())
                return false;
            pendingJoin = c;
            ++i;
        } else if (c == '*') {
            current.type = "*";
            haveCurrent = true;
            ++i;
        } else if (c == '#') {
            ++i;
            const QString id = readName();
            if (id.isEmpty())
                return false;
            current.tests.push_back([id](const CssElement& e) { return e.attribute("id") == id; });
            haveCurrent = true;
            ++ids;
        } else if (c == '.') {
            ++i;
            const QString cls = readName();
            if (cls.isEmpty())
                return false;
            current.tests.push_back([cls](const CssElement& e) {
                static const QRegularExpression blanks("\\s+");
                return e.attribute("class").split(blanks, Qt::SkipEmptyParts).contains(cls);
            });
            haveCurrent = true;
            ++classes;
        } else if (c == '[') {
            const int close = s.indexOf(']', i);
            if (close < 0)
                return false;
            const QString body = s.mid(i + 1, close - i - 1).trimmed();
            i = close + 1;
            static const QRegularExpression re(
                "^([\\w:-]+)\\s*(?:([~|^$*]?=)\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"']+)))?$");
            const auto m = re.match(body);
            if (!m.hasMatch())
                return false;
            QString name = m.captured(1);
            if (name.contains('|'))
                name = name.section('|', -1);
            const QString op = m.captured(2);
            const QString value = m.captured(3) + m.captured(4) + m.captured(5);
            current.tests.push_back([name, op, value](const CssElement& e) {
                if (!e.hasAttribute(name))
                    return false;
                const QString v = e.attribute(name);
                if (op.isEmpty())
                    return true;
                if (op == "=")
                    return v == value;
                if (op == "~=")
                    return v.split(' ', Qt::SkipEmptyParts).contains(value);
                if (op == "^=")
                    return v.startsWith(value);
                if (op == "$=")
                    return v.endsWith(value);
                if (op == "*=")
                    return v.contains(value);
                return v == value || v.startsWith(value + "-");
            });
            haveCurrent = true;
            ++classes;
        } else if (c == ':') {
            ++i;
            if (i < s.size() && s[i] == ':')
                return false;  // pseudo-elements never match an element
            const QString pseudo = readName().toLower();
            if (pseudo == "first-child") {
                current.tests.push_back(
                    [](const CssElement& e) { return e.previousSibling() == nullptr; });
            } else if (pseudo == "root") {
                current.tests.push_back(
                    [](const CssElement& e) { return e.parentElement() == nullptr; });
            } else {
                return false;  // :hover and the like never apply to a printed picture
            }
            haveCurrent = true;
            ++classes;
        } else if (isNameChar(c)) {
            QString name = readName();
            if (i < s.size() && s[i] == '|') {  // namespace prefix
                ++i;
                name = readName();
            }
            current.type = name;
            haveCurrent = true;
            ++types;
        } else {
            return false;
        }
    }
    finishSimple();
    if (out->parts.empty() || (!pendingJoin.isNull() && pendingJoin != ' '))
        return false;
    out->weight = ids * 10000 + classes * 100 + types;
    return true;
}

void StyleSheet::add(const QString& text) {
    const QString css = stripComments(text);
    int i = 0;
    while (i < css.size()) {
        const int open = css.indexOf('{', i);
        if (open < 0)
            break;
        const QString prelude = css.mid(i, open - i).trimmed();
        // The block's end, minding nested blocks of at-rules.
        int depth = 1, k = open + 1;
        while (k < css.size() && depth > 0) {
            if (css[k] == '{')
                ++depth;
            else if (css[k] == '}')
                --depth;
            ++k;
        }
        const QString body = css.mid(open + 1, k - open - 2);
        i = k;
        if (prelude.startsWith('@')) {
            // @media screen/all blocks hold ordinary rules; print media is what we draw too.
            if (prelude.startsWith("@media", Qt::CaseInsensitive))
                add(body);
            continue;
        }
        const std::vector<CssDeclaration> decls = parseDeclarations(body);
        for (const QString& one : prelude.split(',', Qt::SkipEmptyParts)) {
            Rule rule;
            if (!parseSelector(one, &rule.selector))
                continue;
            rule.declarations = decls;
            rules_.push_back(std::move(rule));
        }
    }
    // Stable by selector weight keeps the file's order among equals.
    std::stable_sort(rules_.begin(), rules_.end(), [](const Rule& a, const Rule& b) {
        return a.selector.weight < b.selector.weight;
    });
}

bool StyleSheet::matchesSimple(const Simple& s, const CssElement& e) {
    if (!s.type.isEmpty() && s.type != "*" && s.type != e.localName())
        return false;
    for (const auto& test : s.tests)
        if (!test(e))
            return false;
    return true;
}

bool StyleSheet::matches(const Selector& s, int index, const CssElement& e) {
    if (!matchesSimple(s.parts[index], e))
        return false;
    if (index == 0)
        return true;
    const QChar join = s.joiners[index - 1];
    if (join == '>') {
        const CssElement* p = e.parentElement();
        return p && matches(s, index - 1, *p);
    }
    if (join == '+') {
        const CssElement* p = e.previousSibling();
        return p && matches(s, index - 1, *p);
    }
    if (join == '~') {
        for (const CssElement* p = e.previousSibling(); p; p = p->previousSibling())
            if (matches(s, index - 1, *p))
                return true;
        return false;
    }
    for (const CssElement* p = e.parentElement(); p; p = p->parentElement())
        if (matches(s, index - 1, *p))
            return true;
    return false;
}

std::vector<CssDeclaration> StyleSheet::matching(const CssElement& element) const {
    std::vector<CssDeclaration> out;
    for (const Rule& r : rules_) {
        if (r.declarations.empty() ||
            !matches(r.selector, static_cast<int>(r.selector.parts.size()) - 1, element))
            continue;
        out.insert(out.end(), r.declarations.begin(), r.declarations.end());
    }
    return out;
}

}  // namespace easel::svg
