#include "svg_limits.h"

#include <cstring>

namespace easel::svg {

namespace {

// The index just past `end` from `from`, or the data's size when it never comes.
int skipPast(const QByteArray& xml, int from, const char* end) {
    const int at = xml.indexOf(end, from);
    return at < 0 ? xml.size() : at + static_cast<int>(qstrlen(end));
}

// From a document type's "<!" at `open`, the index just past its closing '>' (its internal
// subset in brackets, quoted values skipped); -1 when a quoted entity value holds markup.
int skipDocumentType(const char* d, int n, int open) {
    char quote = 0;
    int depth = 0;
    int i = open + 2;
    for (; i < n; ++i) {
        const char c = d[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            else if (c == '<')
                return -1;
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
    return i + 1;
}

// From a tag's '<' at `open`, the index just past its closing '>'; `attributes` gets the
// number of '=' outside quoted values, each of which starts an attribute's value.
int skipTag(const char* d, int n, int open, int* attributes) {
    char quote = 0;
    *attributes = 0;
    int i = open + 1;
    for (; i < n; ++i) {
        const char c = d[i];
        if (quote) {
            // Values such as path data are long: jump to their closing quote.
            const void* close = std::memchr(d + i, quote, static_cast<size_t>(n - i));
            if (!close)
                return n + 1;
            i = static_cast<int>(static_cast<const char*>(close) - d);
            quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '=') {
            ++*attributes;
        } else if (c == '>') {
            break;
        }
    }
    return i + 1;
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
            i = skipDocumentType(d, n, open);
            if (i < 0)
                return "an entity of the document type holds markup, which Easel does not read";
        } else {
            int attributes = 0;
            i = skipTag(d, n, open, &attributes);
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
