#include "svg_limits.h"

#include <cstring>

namespace easel::svg {

namespace {

// The index just past `end` from `from`, or the data's size when it never comes.
int skipPast(const QByteArray& xml, int from, const char* end) {
    const int at = xml.indexOf(end, from);
    return at < 0 ? xml.size() : at + static_cast<int>(qstrlen(end));
}

}  // namespace

QString markupBeyondLimits(const QByteArray& xml) {
    const int n = xml.size();
    const char* d = xml.constData();
    double work = 0;
    int i = 0;
    while (i < n) {
        const int open = xml.indexOf('<', i);
        if (open < 0)
            break;
        if (qstrncmp(d + open, "<!--", 4) == 0) {
            i = skipPast(xml, open + 4, "-->");
        } else if (qstrncmp(d + open, "<![CDATA[", 9) == 0) {
            i = skipPast(xml, open + 9, "]]>");
        } else if (qstrncmp(d + open, "<?", 2) == 0) {
            i = skipPast(xml, open + 2, "?>");
        } else if (qstrncmp(d + open, "<!", 2) == 0) {
            // A document type, with its internal subset in brackets.
            char quote = 0;
            int depth = 0;
            for (i = open + 2; i < n; ++i) {
                const char c = d[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                    else if (c == '<')
                        return "an entity of the document type holds markup, which Easel does "
                               "not read";
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[') {
                    ++depth;
                } else if (c == ']') {
                    --depth;
                } else if (c == '>' && depth <= 0) {
                    break;
                }
            }
            ++i;
        } else {
            // A tag: each '=' outside quoted values starts an attribute's value.
            char quote = 0;
            int attributes = 0;
            for (i = open + 1; i < n; ++i) {
                const char c = d[i];
                if (quote) {
                    // Values such as path data are long: jump to their closing quote.
                    const void* close = std::memchr(d + i, quote, static_cast<size_t>(n - i));
                    if (!close) {
                        i = n;
                        break;
                    }
                    i = static_cast<int>(static_cast<const char*>(close) - d);
                    quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    ++attributes;
                } else if (c == '>') {
                    break;
                }
            }
            ++i;
            if (attributes > kMaxAttributes)
                return QString("an element has %1 attributes, more than Easel takes (%2)")
                    .arg(attributes)
                    .arg(kMaxAttributes);
            work += double(attributes) * attributes;
            if (work > kMaxAttributeWork)
                return "the elements hold too many attributes between them for Easel";
        }
    }
    return QString();
}

}  // namespace easel::svg
