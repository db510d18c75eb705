#include "svg_css.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <vector>

namespace easel::svg {

namespace {

// The longest selector read, in compound selectors; matching recurses once for each.
constexpr int kMaxParts = 256;
constexpr int kMaxMediaDepth = 16;

// By hand rather than with a pattern: a lazy match from every unclosed "/*" to the end is
// quadratic. An unclosed comment runs to the end of the sheet, as in CSS.
QString stripComments(const QString& text) {
    QString out;
    out.reserve(text.size());
    int i = 0;
    while (i < text.size()) {
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const int end = text.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                break;
            i = end + 2;
        } else {
            out += text[i++];
        }
    }
    out.remove(QStringLiteral("<!--"));
    out.remove(QStringLiteral("-->"));
    return out;
}

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == '-' || c == '_' || c == '\\' || c.unicode() > 127;
}

using ElementTest = std::function<bool(const CssElement&)>;

// The test of an attribute selector's inside ("name", "name=value", "name~=value", ...);
// none if it cannot be read.
ElementTest attributeTest(const QString& body) {
    static const QRegularExpression re(
        "^([\\w:-]+)\\s*(?:([~|^$*]?=)\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"']+)))?$");
    const auto m = re.match(body);
    if (!m.hasMatch())
        return nullptr;
    QString name = m.captured(1);
    if (name.contains('|'))
        name = name.section('|', -1);
    const QString op = m.captured(2);
    const QString value = m.captured(3) + m.captured(4) + m.captured(5);
    return [name, op, value](const CssElement& e) {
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
    };
}

// The test of a structural pseudo-class; none for the others, which never match.
ElementTest pseudoClassTest(const QString& pseudo) {
    if (pseudo == "first-child")
        return [](const CssElement& e) { return e.previousSibling() == nullptr; };
    if (pseudo == "root")
        return [](const CssElement& e) { return e.parentElement() == nullptr; };
    return nullptr;
}

// The name at s[i], read past.
QString readName(const QString& s, int& i) {
    const int start = i;
    while (i < s.size() && isNameChar(s[i]))
        ++i;
    return s.mid(start, i - start);
}

ElementTest functionTest(const QString& name, const QString& argument, bool* isId);

// The condition a compound selector states at s[i] (an id, a class, an attribute or a
// pseudo-class), read past; none if it cannot be read or can never match. *isId says whether
// it weighs as an id; the others weigh as classes.
ElementTest conditionTest(const QString& s, int& i, bool* isId) {
    const QChar c = s[i++];
    *isId = c == '#';
    if (c == '#') {
        const QString id = readName(s, i);
        if (id.isEmpty())
            return nullptr;
        return [id](const CssElement& e) { return e.attribute("id") == id; };
    }
    if (c == '.') {
        const QString cls = readName(s, i);
        if (cls.isEmpty())
            return nullptr;
        return [cls](const CssElement& e) {
            static const QRegularExpression blanks("\\s+");
            return e.attribute("class").split(blanks, Qt::SkipEmptyParts).contains(cls);
        };
    }
    if (c == '[') {
        const int close = s.indexOf(']', i);
        if (close < 0)
            return nullptr;
        const QString body = s.mid(i, close - i).trimmed();
        i = close + 1;
        return attributeTest(body);
    }
    if (i < s.size() && s[i] == ':')
        return nullptr;  // pseudo-elements never match an element
    const QString pseudo = readName(s, i).toLower();
    if (i < s.size() && s[i] == '(') {
        // The argument ends at the first ')': a nested function is not read, so neither is
        // a chain of them.
        const int close = s.indexOf(')', i);
        if (close < 0)
            return nullptr;
        const QString argument = s.mid(i + 1, close - i - 1).trimmed();
        i = close + 1;
        return functionTest(pseudo, argument, isId);
    }
    // :hover and the like never apply to a printed picture
    return pseudoClassTest(pseudo);
}

// The an+b of :nth-child ("odd", "even", "3", "2n+1", "-n+3"); false if it cannot be read.
bool readStep(const QString& text, int* a, int* b) {
    const QString t = QString(text).remove(' ').toLower();
    if (t == "odd" || t == "even") {
        *a = 2;
        *b = t == "odd" ? 1 : 0;
        return true;
    }
    static const QRegularExpression re("^(?:([+-]?\\d{0,6})n)?([+-]?\\d{1,6})?$");
    const auto m = re.match(t);
    if (!m.hasMatch() || t.isEmpty())
        return false;
    const QString factor = m.captured(1);
    const bool stepped = t.contains('n');
    *a = !stepped ? 0 : factor.isEmpty() || factor == "+" ? 1 : factor == "-" ? -1 : factor.toInt();
    *b = m.captured(2).toInt();
    return true;
}

// The test of a pseudo-class with an argument: :not() of one simple selector, :nth-child();
// none for the others.
ElementTest functionTest(const QString& name, const QString& argument, bool* isId) {
    if (name == "nth-child") {
        int a = 0, b = 0;
        if (!readStep(argument, &a, &b))
            return nullptr;
        return [a, b](const CssElement& e) {
            const int index = e.siblingIndex();
            if (a == 0)
                return index == b;
            return (index - b) % a == 0 && (index - b) / a >= 0;
        };
    }
    if (name != "not" || argument.isEmpty())
        return nullptr;
    ElementTest inner;
    int j = 0;
    if (QString("#.[:").contains(argument[0])) {
        inner = conditionTest(argument, j, isId);
    } else {
        const QString type = readName(argument, j);
        if (!type.isEmpty())
            inner = [type](const CssElement& e) { return e.localName() == type; };
    }
    if (!inner || j != argument.size())
        return nullptr;
    return [inner](const CssElement& e) { return !inner(e); };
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
        } else if (c == '#' || c == '.' || c == '[' || c == ':') {
            bool isId = false;
            auto test = conditionTest(s, i, &isId);
            if (!test)
                return false;
            current.tests.push_back(std::move(test));
            haveCurrent = true;
            ++(isId ? ids : classes);
        } else if (isNameChar(c)) {
            QString name = readName(s, i);
            if (i < s.size() && s[i] == '|') {  // namespace prefix
                ++i;
                name = readName(s, i);
            }
            current.type = name;
            haveCurrent = true;
            ++types;
        } else {
            return false;
        }
    }
    finishSimple();
    if (out->parts.empty() || out->parts.size() > kMaxParts ||
        (!pendingJoin.isNull() && pendingJoin != ' '))
        return false;
    out->weight = ids * 10000 + classes * 100 + types;
    return true;
}

void StyleSheet::add(const QString& text) {
    add(stripComments(text), 0);
}

void StyleSheet::add(const QString& css, int mediaDepth) {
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
            if (prelude.startsWith("@media", Qt::CaseInsensitive) && mediaDepth < kMaxMediaDepth)
                add(body, mediaDepth + 1);
            continue;
        }
        const auto decls =
            std::make_shared<const std::vector<CssDeclaration>>(parseDeclarations(body));
        if (decls->empty())
            continue;
        for (const QString& one : prelude.split(',', Qt::SkipEmptyParts)) {
            Rule rule;
            if (!parseSelector(one, &rule.selector))
                continue;
            rule.declarations = decls;
            rule.serial = static_cast<int>(rules_.size());
            rules_.push_back(std::move(rule));
            const Rule& r = rules_.back();
            const QString& type = r.selector.parts.back().type;
            Ordered& into = type.isEmpty() || type == "*" ? anyType_ : byType_[type];
            into.emplace(std::make_pair(r.selector.weight, int(rules_.size())), &r);
        }
    }
}

bool StyleSheet::matchesSimple(const Simple& s, const CssElement& e) {
    if (!s.type.isEmpty() && s.type != "*" && s.type != e.localName())
        return false;
    for (const auto& test : s.tests)
        if (!test(e))
            return false;
    return true;
}

// What Matchers found, by (rule, part, kind of question, element): an open-addressed table in
// one allocation, since matching a tree asks many small questions. Emptied by moving on a
// generation once it holds kMaxAnswers.
class StyleSheet::Memo {
public:
    static constexpr size_t kMaxAnswers = 1 << 20;
    const bool* find(qint64 key, const CssElement* e) const {
        if (slots_.empty())
            return nullptr;
        for (size_t i = hash(key, e);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& s = slots_[i];
            if (s.generation != generation_)
                return nullptr;
            if (s.key == key && s.element == e)
                return &s.value;
        }
    }
    void put(qint64 key, const CssElement* e, bool value) {
        if (used_ >= kMaxAnswers) {
            ++generation_;
            used_ = 0;
        }
        if (2 * (used_ + 1) > slots_.size())
            grow();
        size_t i = hash(key, e);
        while (slots_[i].generation == generation_)
            i = (i + 1) & (slots_.size() - 1);
        slots_[i] = Slot{e, key, value, generation_};
        ++used_;
    }

private:
    struct Slot {
        const CssElement* element = nullptr;
        qint64 key = 0;
        bool value = false;
        unsigned generation = 0;
    };
    size_t hash(qint64 key, const CssElement* e) const {
        const size_t h = std::hash<const void*>()(e) * 0x9E3779B97F4A7C15ull + size_t(key);
        return (h ^ (h >> 29)) & (slots_.size() - 1);
    }
    void grow() {
        std::vector<Slot> old(std::max<size_t>(64, slots_.size() * 2));
        old.swap(slots_);
        used_ = 0;
        for (const Slot& s : old)
            if (s.generation == generation_)
                put(s.key, s.element, s.value);
    }
    std::vector<Slot> slots_;
    size_t used_ = 0;
    unsigned generation_ = 1;

public:
    // The elements a search has passed, for every search under way (searches nest).
    std::vector<const CssElement*> walked;
};

StyleSheet::Session::Session() : memo_(std::make_unique<Memo>()) {}
StyleSheet::Session::~Session() = default;

// Matches one selector right to left. It remembers whether each (part, element) matched, and
// for each run of ancestors (or earlier siblings) it searched for a part, where the search
// ended; so no element is tested twice for one part, and a selector such as "x g g g rect"
// over deep nesting costs parts times elements rather than the ways of choosing the g's.
class StyleSheet::Matcher {
public:
    Matcher(const Rule& r, Memo& memo) : s_(r.selector), rule_(r.serial), memo_(memo) {}

    bool matches(int index, const CssElement& e) {
        if (const bool* known = memo_.find(key(index, 0), &e))
            return *known;
        bool result = matchesSimple(s_.parts[index], e);
        if (result && index > 0) {
            const QChar join = s_.joiners[index - 1];
            if (join == '>' || join == '+') {
                const CssElement* p = join == '>' ? e.parentElement() : e.previousSibling();
                result = p && matches(index - 1, *p);
            } else {
                result = anyFrom(index - 1, join == ' ' ? e.parentElement() : e.previousSibling(),
                                 join == ' ');
            }
        }
        memo_.put(key(index, 0), &e, result);
        return result;
    }

private:
    // Whether `first` or one beyond it (its ancestors, or its earlier siblings) matches part
    // `index`. A loop, not recursion: there may be many siblings.
    bool anyFrom(int index, const CssElement* first, bool upwards) {
        std::vector<const CssElement*>& walked = memo_.walked;
        const size_t mark = walked.size();
        bool found = false;
        for (const CssElement* p = first; p;
             p = upwards ? p->parentElement() : p->previousSibling()) {
            if (const bool* known = memo_.find(key(index, 1), p)) {
                found = *known;
                break;
            }
            walked.push_back(p);
            if (matches(index, *p)) {
                found = true;
                break;
            }
        }
        for (size_t i = mark; i < walked.size(); ++i)
            memo_.put(key(index, 1), walked[i], found);
        walked.resize(mark);
        return found;
    }

    // Whether part `index` matches the element (0), or the element or one beyond it (1).
    qint64 key(int index, int question) const {
        return (qint64(rule_) * kMaxParts + index) * 2 + question;
    }

    const Selector& s_;
    const int rule_;
    Memo& memo_;
};

std::vector<CssDeclaration> StyleSheet::matching(const CssElement& element,
                                                 Session* session) const {
    std::vector<CssDeclaration> out;
    Memo own;
    Memo& memo = session ? *session->memo_ : own;
    static const Ordered none;
    const auto typed = byType_.find(element.localName());
    const Ordered& ofType = typed == byType_.end() ? none : typed->second;
    auto a = ofType.begin(), b = anyType_.begin();
    while (a != ofType.end() || b != anyType_.end()) {
        // The two lists merged in the order rules apply.
        const bool fromA = b == anyType_.end() || (a != ofType.end() && a->first < b->first);
        const Rule& r = *(fromA ? a++ : b++)->second;
        const int last = static_cast<int>(r.selector.parts.size()) - 1;
        // The last compound alone settles most rules before any search is set up.
        if (!matchesSimple(r.selector.parts[last], element) ||
            (last > 0 && !Matcher(r, memo).matches(last, element)))
            continue;
        out.insert(out.end(), r.declarations->begin(), r.declarations->end());
    }
    return out;
}

}  // namespace easel::svg
