/*
 * Writes and reads the cone record text. encodeConeRecord writes numbers with to_chars, so
 * decodeConeRecord reads back the same doubles whatever the locale. Decoding wants the tag first,
 * then exactly five key=value words. Each number must be finite, and the alignment must be 0, 1 or
 * 2.
 */
#include "cone_record.h"

#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

namespace plugin {

namespace {

constexpr const char* kTag = "tessaly-cone";

// Shortest text that reads back to the same double, whatever the C locale says.
std::string number(double v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

std::string rect(const Rect& r) {
    return number(r.x0) + "," + number(r.y0) + "," + number(r.x1) + "," + number(r.y1);
}

bool parseNumber(const std::string& text, double* v) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, *v);
    // The whole text must be consumed, so trailing characters reject it. Infinite or NaN values
    // reject it too.
    return r.ec == std::errc() && r.ptr == end && std::isfinite(*v);
}

bool parseRect(const std::string& text, Rect* r) {
    double v[4];
    size_t start = 0;
    for (int k = 0; k < 4; ++k) {
        // The fourth coordinate runs to the end of the text, so "1,2,3,4,5" fails on "4,5".
        const size_t comma = k < 3 ? text.find(',', start) : text.size();
        if (comma == std::string::npos || !parseNumber(text.substr(start, comma - start), &v[k]))
            return false;
        start = comma + 1;
    }
    *r = Rect{v[0], v[1], v[2], v[3]};
    return true;
}

}  // namespace

std::string encodeConeRecord(const ConeRecord& record) {
    return std::string(kTag) + " top=" + number(record.params.diameterTop) +
           " bottom=" + number(record.params.diameterBottom) +
           " align=" + std::to_string(static_cast<int>(record.params.alignment)) +
           " label=" + rect(record.label) + " frame=" + rect(record.frame);
}

std::optional<ConeRecord> decodeConeRecord(const std::string& text) {
    std::istringstream in(text);
    std::string word;
    if (!(in >> word) || word != kTag)
        return std::nullopt;
    std::map<std::string, std::string> fields;
    while (in >> word) {
        const size_t eq = word.find('=');
        if (eq == std::string::npos)
            return std::nullopt;
        // A repeated key overwrites the earlier one, leaving fewer than five distinct fields, so
        // the size test rejects it.
        fields[word.substr(0, eq)] = word.substr(eq + 1);
    }
    ConeRecord record;
    double align = 0;
    // The size test comes first because operator[] inserts missing keys. Any unknown key then
    // reads as a missing, unparsable field.
    if (fields.size() != 5 || !parseNumber(fields["top"], &record.params.diameterTop) ||
        !parseNumber(fields["bottom"], &record.params.diameterBottom) ||
        !parseNumber(fields["align"], &align) || !parseRect(fields["label"], &record.label) ||
        !parseRect(fields["frame"], &record.frame))
        return std::nullopt;
    // The alignment is parsed as a double, so "1.0" is accepted and "1.5" is not.
    if (align != 0 && align != 1 && align != 2)
        return std::nullopt;
    record.params.alignment = static_cast<fxpipe::eAlignment>(static_cast<int>(align));
    return record;
}

}  // namespace plugin
