// Hostile files: each either reads or is refused with a message saying why, and none may
// crash the reader or keep it busy for long. Cases found by fuzzing join the table.
#include "svg.h"

#include <gtest/gtest.h>

#include <QString>

#include <cmath>

#include "case_name.h"
#include "read_document.h"
#include "svg_path_data.h"

namespace easel {
namespace {

// Wraps the body in an SVG root 100 by 50 that also declares the xlink namespace, and hands back
// UTF-8 bytes ready for readSvg.
QByteArray page(const QString& body) {
    return ("<svg xmlns=\"http://www.w3.org/2000/svg\" "
            "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"100\" height=\"50\">" +
            body + "</svg>")
        .toUtf8();
}

// `open` and `close` around `inner`, `times` deep.
QString nested(const QString& open, const QString& close, int times, const QString& inner = {}) {
    // Depth equals times: nested("<g>", "</g>", 2, "x") gives "<g><g>x</g></g>", so 50000 builds a
    // file whose elements are 50000 deep.
    return open.repeated(times) + inner + close.repeated(times);
}

// One row of the table: the file's bytes and whether reading them must succeed or fail with a
// given message.
struct Hostile {
    const char* name;
    QByteArray data;
    const char* refusal;  // a part of the error, or nullptr when the file must read
};

// Lets gtest name a row by its name instead of dumping the whole file, which for the deep rows
// runs to megabytes.
void PrintTo(const Hostile& c, std::ostream* os) {
    *os << c.name;
}

// Builds u0 using u1, u1 using u2, and so on, ending at a rect with id u<length>; a top-level use
// of u0 then walks every link. With length 100 the walk passes the 64 links the refusal names.
QByteArray useChain(int length) {
    QString defs;
    for (int i = 0; i < length; ++i)
        defs += QString("<g id=\"u%1\"><use href=\"#u%2\"/></g>").arg(i).arg(i + 1);
    return page("<defs>" + defs +
                QString("<rect id=\"u%1\" width=\"1\" height=\"1\"/>").arg(length) +
                "</defs><use href=\"#u0\"/>");
}

// A filtered shape (kept, drawn by librsvg, with every element it refers to) whose fill
// refers on through `length` more.
QByteArray referenceChain(int length) {
    // Each l<i> fills with url(#l<i+1>); the last id is never defined, so the chain ends on a
    // missing server after length steps.
    QString defs;
    for (int i = 0; i < length; ++i)
        defs += QString("<rect id=\"l%1\" fill=\"url(#l%2)\"/>").arg(i).arg(i + 1);
    return page("<defs>" + defs + "</defs><rect width=\"9\" height=\"9\" fill=\"url(#l0)\" " +
                "filter=\"url(#none)\"/>");
}

// Its rows come from the Files table below.
class SvgHostile : public ::testing::TestWithParam<Hostile> {};

// Only the outcome and the error text are checked; no warnings list is passed, so a file that
// reads may warn freely.
TEST_P(SvgHostile, ReadsOrIsRefusedWithAReason) {
    Document doc;
    QString error;
    const bool read = readSvg(GetParam().data, "hostile.svg", {}, &doc, &error);
    // A refusal row passes when reading fails and the error holds the given part anywhere in it.
    if (GetParam().refusal) {
        EXPECT_FALSE(read);
        EXPECT_TRUE(error.contains(GetParam().refusal)) << error.toStdString();
    } else {
        EXPECT_TRUE(read) << error.toStdString();
    }
}

// The depth rows bracket the limit: 250 nested groups read, 50000 are refused. In the use row, the
// 200 groups inside d and the 80 around the last use each stay under 256, yet together pass it, so
// the refusal is about depth rather than the chain.
INSTANTIATE_TEST_SUITE_P(
    Files, SvgHostile,
    ::testing::Values(
        Hostile{"unclosed_paint_url", page("<rect width=\"9\" height=\"9\" fill=\"url(#a\"/>"),
                nullptr},
        Hostile{"paint_url_after_url",
                page("<rect width=\"9\" height=\"9\" style=\"fill:url(#a) url(#b) url(#c\"/>"),
                nullptr},
        Hostile{"deep_groups", page(nested("<g>", "</g>", 50000, "<rect width=\"1\"/>")),
                "nested more than 256 deep"},
        Hostile{"deep_groups_with_style",
                page("<style>g { fill: red }</style>" + nested("<g>", "</g>", 50000)),
                "nested more than 256 deep"},
        Hostile{"deep_text_spans",
                page("<text>" + nested("<tspan>", "</tspan>", 50000, "a") + "</text>"),
                "nested more than 256 deep"},
        Hostile{"groups_as_deep_as_allowed",
                page(nested("<g>", "</g>", 250, "<rect width=\"1\" height=\"1\"/>")), nullptr},
        Hostile{"long_use_chain", useChain(100), "chain of more than 64 <use>"},
        Hostile{"use_chain_deeper_than_allowed",
                page("<defs><g id=\"d\">" + nested("<g>", "</g>", 200, "<rect width=\"1\"/>") +
                     "</g><g id=\"e\"><use href=\"#d\"/></g></defs><use href=\"#e\"/>" +
                     nested("<g>", "</g>", 80, "<use href=\"#e\"/>")),
                "nested more than 256 deep"},
        Hostile{"long_reference_chain", referenceChain(50000), nullptr},
        Hostile{"css_descendants_over_deep_groups",
                page("<style>x g g g g g g rect { fill: red }</style>" +
                     nested("<g>", "</g>", 200, "<rect width=\"1\" height=\"1\"/>")),
                nullptr},
        Hostile{"css_siblings_over_deep_groups",
                page("<style>x ~ g g ~ g g ~ g g rect { fill: red }</style>" +
                     nested("<g/><g>", "</g>", 120, "<rect width=\"1\" height=\"1\"/>")),
                nullptr},
        Hostile{"css_sibling_search_over_many_siblings",
                page("<style>x ~ rect { fill: red }</style>" +
                     QString("<rect width=\"1\" height=\"1\"/>").repeated(5000)),
                nullptr},
        Hostile{
            "css_deep_media",
            page("<style>" + nested("@media screen {", "}", 100000, "rect{fill:red}") + "</style>"),
            nullptr},
        Hostile{"css_unclosed_comments",
                page("<style>" + QString("/*").repeated(100000) + "</style>"), nullptr},
        Hostile{"css_long_selector",
                page("<style>" + QString("g ").repeated(100000) + "{fill:red}</style><g/>"),
                nullptr},
        Hostile{"text_spacing_beyond_fixed_point",
                page("<text letter-spacing=\"1e30\" word-spacing=\"-1e300\">a b</text>"
                     "<text font-size=\"1e-300\" letter-spacing=\"1\">a b</text>"),
                nullptr},
        Hostile{"text_position_lists_longer_than_the_text",
                page("<text x=\"" + QString("1 ").repeated(200000) + "\" dy=\"" +
                     QString("1e300 ").repeated(1000) + "\">a<tspan dx=\"" +
                     QString("-1e300,").repeated(1000) + "\">b</tspan></text>"),
                nullptr},
        Hostile{"text_every_character_positioned",
                page("<text dx=\"" + QString("1 ").repeated(5000) + "\">" +
                     QString("AV").repeated(2500) + "</text>"),
                nullptr},
        Hostile{"many_style_sheets",
                page(QString("<style>rect { fill: red }</style>").repeated(20000) +
                     "<rect width=\"1\" height=\"1\"/>"),
                nullptr}),
    tessaly::test::caseName);

// One fill value and what the rect must end with.
struct PaintCase {
    const char* name;
    const char* fill;
    bool painted;
    // A channel on a 0 to 1 scale, so the named colour red gives 1.
    double red;  // of the fill, when painted
};

void PrintTo(const PaintCase& c, std::ostream* os) {
    *os << c.name;
}

// Its rows come from the Paints table below.
class SvgMalformedPaint : public ::testing::TestWithParam<PaintCase> {};

// A paint whose server is missing or malformed paints its fallback colour, else nothing.
TEST_P(SvgMalformedPaint, FallsBackToItsColourOrNone) {
    // Reads with the fixture's defaults; these rows are expected to read.
    const Document doc = fixture::readDocument(
        page(QString("<rect width=\"9\" height=\"9\" fill=\"%1\"/>").arg(GetParam().fill)));
    // The page draws a single rect, so it is the first member of the first layer's group.
    const Art* rect = doc.art(doc.art(doc.layers().at(0).group)->members.at(0));
    // When painted is false, no fill is set at all rather than a default colour.
    EXPECT_EQ(rect->style.fillPaint, GetParam().painted);
    // The colour is checked only on painted rows, since an unpainted fill's channels carry no
    // meaning.
    if (GetParam().painted) {
        EXPECT_DOUBLE_EQ(rect->style.fill.red, GetParam().red);
    }
}

// Only a plain colour after the url counts as a fallback: a second url, inherit or an unknown word
// leaves the rect unpainted, as does a url never closed.
INSTANTIATE_TEST_SUITE_P(
    Paints, SvgMalformedPaint,
    ::testing::Values(PaintCase{"missing_with_colour", "url(#a) red", true, 1},
                      PaintCase{"missing_alone", "url(#a)", false, 0},
                      PaintCase{"unclosed", "url(#a", false, 0},
                      PaintCase{"unclosed_quoted", "url('#a", false, 0},
                      PaintCase{"url_as_fallback", "url(#a) url(#b) red", false, 0},
                      PaintCase{"inherit_as_fallback", "url(#a) inherit", false, 0},
                      PaintCase{"bad_colour_as_fallback", "url(#a) bogus", false, 0}),
    tessaly::test::caseName);

// A path string and whether parsePathData must accept it.
struct HostilePath {
    const char* name;
    const char* data;
    bool reads;
};

void PrintTo(const HostilePath& c, std::ostream* os) {
    *os << c.name;
}

// Its rows come from the Paths table below.
class PathDataHostile : public ::testing::TestWithParam<HostilePath> {};

// Numbers that read fine but reach infinity, or radii whose squares do, end as refused data
// or as straight lines, never as points at infinity.
TEST_P(PathDataHostile, ReadsOrIsRefusedAndLeavesOnlyFinitePoints) {
    // Gathers the subpaths the parser builds; take() hands them over once parsing ends.
    AnchorBuilder anchors;
    QString error;
    EXPECT_EQ(parsePathData(QString(GetParam().data), anchors, &error), GetParam().reads)
        << error.toStdString();
    // A refused row must say the numbers left the range, not fail for some other reason.
    if (!GetParam().reads) {
        EXPECT_TRUE(error.contains("beyond the range")) << error.toStdString();
    }
    // Runs on refused rows too: whatever anchors were built before the refusal must have a finite
    // point and finite handles.
    for (const Subpath& sp : anchors.take())
        for (const Anchor& a : sp.anchors)
            for (const QPointF& p : {a.p, a.in, a.out})
                EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathDataHostile,
    ::testing::Values(
        HostilePath{"relative_steps_past_the_largest_number", "m1e308 0 l1e308 0 l1 1", false},
        HostilePath{"horizontal_steps_past_the_largest_number", "M0 0 h1.5e308 h1.5e308", false},
        HostilePath{"reflected_handle_past_the_largest_number",
                    "M0 0 C0 0 -1.5e308 0 1.5e308 0 S0 0 1 1", false},
        HostilePath{"arc_to_a_point_past_the_largest_number", "m1e308 0 a1 1 0 0 1 1e308 0", false},
        HostilePath{"arc_radii_whose_squares_overflow", "M0 0 A1e200 1e200 0 0 1 10 0", true},
        // Found by fuzzing: an arc from near the largest number.
        HostilePath{"arc_from_near_the_largest_number", "m 1e308 0,334,30 A 4,4 0 0 1 20,2 L 20,8",
                    true}),
    tessaly::test::caseName);

}  // namespace
}  // namespace easel
