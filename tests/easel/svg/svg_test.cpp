/*
 * Tests reading and writing SVG. Path data is parsed into subpaths of anchors by an AnchorBuilder.
 * Whole files become Documents whose pages are mapped to points with y pointing up. A malformed
 * file must fail with a message that starts with the file's path, and must leave the target
 * document as it was. A document that is written out and read back must match its source, which
 * Compare checks by walking both trees in step and keeping the first difference. One test also
 * renders the written text with QSvgRenderer, so that a plain viewer with no knowledge of
 * envelopes is shown to draw the bent shapes.
 */
#include "svg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <cmath>

#include "case_name.h"
#include "fixture.h"
#include "read_document.h"
#include "svg_path_data.h"

namespace easel {
namespace {

using fixture::readDocument;

using namespace plugin::host;

// Points per millimetre: 72 pt per inch over 25.4 mm per inch, about 2.8346, so a 210 mm page is
// about 595.3 pt wide.
constexpr double kMm = 72 / 25.4;

// A 4 x 2 PNG in `format`, as a data URI.
QString pngUri(QImage::Format format) {
    // For Format_Mono the colour table is set before fill(1), so index 1 means white. In the other
    // formats the same call writes the raw pixel value 1.
    QImage image(4, 2, format);
    if (format == QImage::Format_Mono) {
        image.setColor(0, qRgb(0, 0, 0));
        image.setColor(1, qRgb(255, 255, 255));
    }
    image.fill(1);
    return fixture::pngDataUri(image);
}

// Wraps a body in a root element that declares the xlink namespace and the two extension
// namespaces used for layers, pages and labels. By default the root is 100 x 50 with no unit and
// no view box. arg(root, body) fills %1 with the root attributes and %2 with the body.
QByteArray svg(const QString& body, const QString& root = "width=\"100\" height=\"50\"") {
    return QString(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" "
               "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
               "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" "
               "xmlns:sodipodi=\"http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd\" %1>%2"
               "</svg>")
        .arg(root, body)
        .toUtf8();
}

// The members of the first layer's top group.
std::vector<const Art*> topArt(const Document& doc, int layer = 0) {
    // Lists direct members only: nested groups are not descended into, so callers reach deeper art
    // through members themselves.
    std::vector<const Art*> out;
    for (ArtId id : doc.art(doc.layers().at(layer).group)->members)
        out.push_back(doc.art(id));
    return out;
}

// Keeps only the anchor positions. Handles and corner flags are dropped, so tests that use it say
// nothing about curvature.
std::vector<QPointF> points(const Art& a) {
    std::vector<QPointF> out;
    for (const Anchor& an : a.anchors)
        out.push_back(an.p);
    return out;
}

// --- Path data -----------------------------------------------------------------------------

struct PathCase {
    // Doubles as the printed case name, through PrintTo and caseName.
    const char* name;
    const char* data;
    // Subpaths as anchors "x,y" with handles where they differ from the point.
    std::vector<std::vector<Anchor>> expected;
    // Parallel to expected, one flag per subpath. The test reads closed[s] for every parsed
    // subpath, so it must be as long as expected.
    std::vector<bool> closed;
};

// A sharp anchor: both handles sit on the point, so the segments on either side of it are
// straight.
Anchor at(double x, double y) {
    return Anchor{{x, y}, {x, y}, {x, y}, true};
}
Anchor at(double x, double y, QPointF in, QPointF out) {
    return Anchor{{x, y}, in, out, true};
}

// Lets gtest print a case by its name instead of dumping the struct's bytes in failure messages
// and test listings.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class PathData : public ::testing::TestWithParam<PathCase> {};

// Parsing must succeed first. Then the subpath count, each closed flag, each anchor count, and
// every point and both handles must match to within 1e-9.
TEST_P(PathData, GivesTheAnchorsOfTheWholeSyntax) {
    const PathCase& c = GetParam();
    AnchorBuilder b;
    QString error;
    ASSERT_TRUE(parsePathData(QString(c.data), b, &error)) << error.toStdString();
    const auto& got = b.subpaths();
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t s = 0; s < got.size(); ++s) {
        EXPECT_EQ(got[s].closed, c.closed[s]) << "subpath " << s;
        ASSERT_EQ(got[s].anchors.size(), c.expected[s].size()) << "subpath " << s;
        for (size_t k = 0; k < got[s].anchors.size(); ++k) {
            const Anchor &g = got[s].anchors[k], &e = c.expected[s][k];
            EXPECT_QPOINT_NEAR(g.p, e.p, 1e-9) << "subpath " << s << " anchor " << k;
            EXPECT_QPOINT_NEAR(g.in, e.in, 1e-9) << "subpath " << s << " anchor " << k;
            EXPECT_QPOINT_NEAR(g.out, e.out, 1e-9) << "subpath " << s << " anchor " << k;
        }
    }
}

// Worked example for the second case. "m5 5" moves to (5,5), and the pairs after it are relative
// linetos to (15,5) and (15,15). After z, "m1 1" is taken from the closed subpath's start (5,5),
// giving (6,6), and h2, v2, H0, V0 then give (8,6), (8,8), (0,8), (0,0). In "M1.5.5" the second
// dot starts a new number, 0.5. For Q6 6 12 0 the cubic handles lie two thirds of the way to the
// control point: (4,4) and (8,4). T reflects (6,6) about (12,0) to (18,-6), giving (16,-4) and
// (20,-4).
INSTANTIATE_TEST_SUITE_P(
    Syntax, PathData,
    ::testing::Values(
        PathCase{"absolute_lines_and_close",
                 "M0 0 L10 0 10 10 Z",
                 {{at(0, 0), at(10, 0), at(10, 10)}},
                 {true}},
        PathCase{
            "relative_moveto_repeats_as_lineto",
            "m5 5 10 0 0 10z m1 1 h2 v2 H0 V0",
            {{at(5, 5), at(15, 5), at(15, 15)}, {at(6, 6), at(8, 6), at(8, 8), at(0, 8), at(0, 0)}},
            {true, false}},
        PathCase{
            "packed_numbers", "M1.5.5-1-2l1e1,0", {{at(1.5, 0.5), at(-1, -2), at(9, -2)}}, {false}},
        PathCase{"smooth_cubic_reflects_the_last_handle",
                 "M0 0 C0 10 10 10 10 0 S20 -10 20 0",
                 {{at(0, 0, {0, 0}, {0, 10}), at(10, 0, {10, 10}, {10, -10}),
                   at(20, 0, {20, -10}, {20, 0})}},
                 {false}},
        PathCase{
            "quadratics_become_exact_cubics",
            "M0 0 Q6 6 12 0 T24 0",
            {{at(0, 0, {0, 0}, {4, 4}), at(12, 0, {8, 4}, {16, -4}), at(24, 0, {20, -4}, {24, 0})}},
            {false}},
        PathCase{"closing_on_the_start_folds_into_it",
                 "M0 0 C5 -5 5 5 10 0 C5 10 0 5 0 0 z",
                 {{at(0, 0, {0, 5}, {5, -5}), at(10, 0, {5, 5}, {5, 10})}},
                 {true}}),
    tessaly::test::caseName);

// The lowercase arc is relative. Its radii are 10 and 5, and "0120" packs the flags 0 and 1 before
// the end point 20 0. From (0,0) to (20,0) the centre is therefore (10,0). The half turn is split
// into two quarter-turn cubics, the first ending at the ellipse's extreme point (10,-5).
TEST(PathData, ArcsAreCubicsOnTheEllipse) {
    AnchorBuilder b;
    QString error;
    // Half of a 10 x 5 ellipse's outline, flags packed without separators.
    ASSERT_TRUE(parsePathData(QString("M0 0a10 5 0 0120 0"), b, &error)) << error.toStdString();
    const auto& a = b.subpaths().at(0).anchors;
    ASSERT_EQ(a.size(), 3u);  // two quarter turns
    EXPECT_QPOINT_NEAR(a[1].p, QPointF(10, -5), 1e-9);
    EXPECT_QPOINT_NEAR(a[2].p, QPointF(20, 0), 1e-12);
    // Along each cubic the points stay on the ellipse ((x-10)/10)^2 + (y/5)^2 = 1.
    for (size_t k = 0; k + 1 < a.size(); ++k) {
        // One segment runs from anchor k's point and out handle to anchor k+1's in handle and
        // point.
        const Cubic c{a[k].p, a[k].out, a[k + 1].in, a[k + 1].p};
        for (double t : {0.25, 0.5, 0.75}) {
            const QPointF p = c.at(t);
            // The ellipse's normalised radius, which is 1 exactly on the outline. The 3e-4
            // tolerance allows for a cubic only approximating a quarter ellipse.
            const double r = std::hypot((p.x() - 10) / 10, p.y() / 5);
            EXPECT_NEAR(r, 1, 3e-4) << "t " << t;
        }
    }
}

TEST(PathData, MalformedDataIsRefusedWithItsPlace) {
    // The cases, in order, are a lineto with no moveto, a missing y, an unknown command, an arc
    // flag of 2, a dangling coordinate and a curve cut short. Each one must be refused, and the
    // error must mention an offset.
    for (const char* bad :
         {"L1 2", "M1", "M1 2 X3 4", "M0 0 A1 1 0 2 0 3 3", "M0 0 L1 2 3", "M0 0 C1 1"}) {
        AnchorBuilder b;
        QString error;
        EXPECT_FALSE(parsePathData(QString(bad), b, &error)) << bad;
        EXPECT_TRUE(error.contains("offset")) << error.toStdString();
    }
}

// The anchors read back are compared with exact operator==, so the writer must print enough digits
// for values such as 0.125 and the handle coordinates to survive unchanged.
TEST(PathData, WriterOutputReadsBackToTheSameAnchors) {
    Subpath sp{{at(0, 0, {0, 0}, {1, 2}), at(10, 0.125, {9, -3}, {10, 0.125}), at(5, 5)}, true};
    PathDataWriter w;
    emitSubpath(sp, w);
    AnchorBuilder b;
    ASSERT_TRUE(parsePathData(w.data(), b, nullptr)) << w.data().toStdString();
    ASSERT_EQ(b.subpaths().size(), 1u);
    EXPECT_EQ(b.subpaths()[0].anchors, sp.anchors);
}

// --- Reading -------------------------------------------------------------------------------

TEST(SvgRead, MapsThePageToPointsWithYUpAndTakesItsUnit) {
    // The view box matches the size in mm, so one user unit is one millimetre and the unit is
    // taken from the root's width. The rectangle's top edge at y 20 flips to 297 - 20 = 277 mm,
    // and its bottom edge at 60 flips to 237 mm.
    const Document doc =
        readDocument(svg("<rect x=\"10\" y=\"20\" width=\"30\" height=\"40\"/>",
                         "width=\"210mm\" height=\"297mm\" viewBox=\"0 0 210 297\""));
    EXPECT_EQ(doc.rulerUnits(), RulerUnit::Millimeters);
    ASSERT_EQ(doc.artboards().size(), 1u);
    const Rect page = doc.artboards()[0].bounds;
    EXPECT_NEAR(page.x0, 0, 1e-9);
    EXPECT_NEAR(page.y0, 0, 1e-9);
    EXPECT_NEAR(page.x1, 210 * kMm, 1e-9);
    EXPECT_NEAR(page.y1, 297 * kMm, 1e-9);
    const auto art = topArt(doc);
    ASSERT_EQ(art.size(), 1u);
    EXPECT_EQ(art[0]->type, ArtType::Path);
    EXPECT_TRUE(art[0]->closed);
    const auto p = points(*art[0]);
    ASSERT_EQ(p.size(), 4u);
    // Anchors 0 and 2 are opposite corners: the rectangle's top left and its bottom right.
    EXPECT_QPOINT_NEAR(p[0], QPointF(10 * kMm, 277 * kMm), 1e-9);
    EXPECT_QPOINT_NEAR(p[2], QPointF(40 * kMm, 237 * kMm), 1e-9);
}

TEST(SvgRead, AppliesTransformsOfGroupsAndShapesInOrder) {
    const Document doc =
        readDocument(svg("<g transform=\"translate(10,0) scale(2)\">"
                         "<line x1=\"1\" y1=\"1\" x2=\"2\" y2=\"1\" "
                         "transform=\"rotate(90 1 1)\" stroke=\"red\"/></g>",
                         "viewBox=\"0 0 100 50\" width=\"100pt\" height=\"50pt\""));
    const Art* g = topArt(doc)[0];
    ASSERT_EQ(g->type, ArtType::Group);
    const Art* line = doc.art(g->members.at(0));
    EXPECT_FALSE(line->closed);
    const auto p = points(*line);
    // (2,1) turns about (1,1) to (1,2), then x2 and +10: (12, 4); y flips: 50 - 4.
    EXPECT_QPOINT_NEAR(p.at(0), QPointF(12, 48), 1e-9);
    EXPECT_QPOINT_NEAR(p.at(1), QPointF(12, 46), 1e-9);
    // One user unit is one point here, and the group's scale(2) doubles the initial stroke width
    // of 1 into 2.
    EXPECT_NEAR(line->style.strokeWidth, 2, 1e-9);
}

TEST(SvgRead, ReadsTheBasicShapes) {
    const Document doc =
        readDocument(svg("<circle cx=\"50\" cy=\"25\" r=\"10\"/>"
                         "<ellipse cx=\"0\" cy=\"0\" rx=\"4\" ry=\"2\"/>"
                         "<rect width=\"10\" height=\"10\" rx=\"2\"/>"
                         "<polyline points=\"0,0 1,1 2,0\"/>"
                         "<polygon points=\"0 0 1 1 2 0\"/>"
                         "<rect width=\"0\" height=\"5\"/>",
                         "viewBox=\"0 0 100 50\" width=\"100pt\" height=\"50pt\""));
    // The circle's x bounds are checked exactly and its y bounds only to 1e-3. With cy 25 on a
    // page 50 high, the flip keeps the circle at 15..35.
    const auto art = topArt(doc);
    ASSERT_EQ(art.size(), 5u) << "a rectangle without width draws nothing";
    const Rect circle = doc.bounds(art[0]->id);
    EXPECT_NEAR(circle.x0, 40, 1e-9);
    EXPECT_NEAR(circle.x1, 60, 1e-9);
    EXPECT_NEAR(circle.y0, 15, 1e-3);
    EXPECT_NEAR(circle.y1, 35, 1e-3);
    EXPECT_EQ(art[0]->anchors.size(), 4u);
    EXPECT_TRUE(art[0]->closed);
    // Index 2 is the rounded rectangle. Index 3 is the polyline, which stays open, and index 4 is
    // the polygon, which is closed.
    EXPECT_EQ(art[2]->anchors.size(), 8u);  // four sides, four rounded corners
    EXPECT_FALSE(art[3]->closed);
    EXPECT_TRUE(art[4]->closed);
}

TEST(SvgRead, APathOfSeveralSubpathsIsACompoundPath) {
    const Document doc = readDocument(
        svg("<path fill-rule=\"evenodd\" d=\"M0 0H10V10H0Z M2 2H8V8H2Z\" fill=\"#00ff00\"/>"));
    const Art* a = topArt(doc)[0];
    // Two subpaths make one compound path with one member per subpath. The even-odd rule travels
    // on the compound's style.
    ASSERT_EQ(a->type, ArtType::CompoundPath);
    ASSERT_EQ(a->members.size(), 2u);
    EXPECT_TRUE(a->style.evenOdd);
    EXPECT_EQ(doc.art(a->members[1])->anchors.size(), 4u);
}

TEST(SvgRead, ResolvesFillAndStroke) {
    // The first path takes everything from the group. The second has a presentation fill of red,
    // but its style attribute overrides it with currentColor, which resolves to the group's
    // #102030, so its red is 0x10/255. The third has fill none and a round cap.
    const Document doc = readDocument(
        svg("<g fill=\"blue\" stroke=\"rgb(255, 0, 0)\" stroke-width=\"3\" opacity=\"0.5\" "
            "color=\"#102030\">"
            "<path d=\"M0 0H1V1Z\"/>"
            "<path d=\"M0 0H1V1Z\" fill=\"red\" style=\"fill:currentColor;stroke:none\"/>"
            "<path d=\"M0 0H1V1Z\" fill=\"none\" stroke-linecap=\"round\" stroke-opacity=\"0.5\"/>"
            "</g>",
            "viewBox=\"0 0 100 50\" width=\"100pt\" height=\"50pt\""));
    const Art* g = topArt(doc)[0];
    const PathStyle& inherited = doc.art(g->members[0])->style;
    EXPECT_TRUE(inherited.fillPaint);
    EXPECT_DOUBLE_EQ(inherited.fill.blue, 1);
    // Opacity stays with the group, which fades as one.
    EXPECT_DOUBLE_EQ(inherited.fillOpacity, 1);
    EXPECT_DOUBLE_EQ(g->opacity, 0.5);
    EXPECT_TRUE(inherited.strokePaint);
    EXPECT_DOUBLE_EQ(inherited.stroke.red, 1);
    EXPECT_DOUBLE_EQ(inherited.strokeWidth, 3);
    const PathStyle& styled = doc.art(g->members[1])->style;  // style="" wins
    EXPECT_NEAR(styled.fill.red, 0x10 / 255.0, 1e-12);
    EXPECT_FALSE(styled.strokePaint);
    const PathStyle& unfilled = doc.art(g->members[2])->style;
    EXPECT_FALSE(unfilled.fillPaint);
    EXPECT_EQ(unfilled.fill.kind, ColorKind::None);
    // A round cap reads as line cap 1.
    EXPECT_EQ(unfilled.lineCap, 1);
    EXPECT_DOUBLE_EQ(unfilled.strokeOpacity, 0.5);
}

TEST(SvgRead, ClipPathsBecomeClippedGroupsWithTheClipFirst) {
    // The clip path is defined after both of its uses and is still found. A group and a single
    // rectangle each become a clipped group of two members.
    const Document doc = readDocument(
        svg("<g clip-path=\"url(#c)\" inkscape:label=\"clipped\"><rect width=\"50\" height=\"50\"/>"
            "</g>"
            "<rect width=\"20\" height=\"20\" clip-path=\"url(#c)\"/>"
            "<defs><clipPath id=\"c\"><circle cx=\"10\" cy=\"10\" r=\"5\"/></clipPath></defs>",
            "viewBox=\"0 0 100 50\" width=\"100pt\" height=\"50pt\""));
    const auto art = topArt(doc);
    ASSERT_EQ(art.size(), 2u);
    for (const Art* g : art) {
        ASSERT_EQ(g->type, ArtType::Group);
        EXPECT_TRUE(g->clipped);
        ASSERT_EQ(g->members.size(), 2u);
        const Art* clip = doc.art(g->members[0]);
        EXPECT_TRUE(clip->clipping);
        EXPECT_FALSE(clip->style.fillPaint);
        const Rect r = doc.bounds(clip->id);
        // The circle's right edge is cx 10 plus r 5, and the page's unit scale is 1.
        EXPECT_NEAR(r.x1, 15, 1e-9);
        EXPECT_FALSE(doc.art(g->members[1])->clipping);
    }
    EXPECT_EQ(art[0]->name, "clipped");
}

TEST(SvgRead, ImagesAreLinkedOrEmbeddedWithTheirBitsPerPixel) {
    // A data URI becomes raster art that records its bits per pixel: the mono PNG gives 1 and
    // RGB32 gives 24. A relative href becomes placed art, resolved against the base directory
    // passed to readDocument. Both xlink:href and plain href are read.
    const Document doc = readDocument(
        svg(QString("<image x=\"1\" y=\"2\" width=\"4\" height=\"2\" xlink:href=\"%1\"/>"
                    "<image width=\"4\" height=\"2\" href=\"%2\"/>"
                    "<image width=\"8\" height=\"6\" xlink:href=\"pics/photo.jpg\"/>")
                .arg(pngUri(QImage::Format_Mono), pngUri(QImage::Format_RGB32)),
            "viewBox=\"0 0 100 50\" width=\"100pt\" height=\"50pt\""),
        "/work/drawings");
    const auto art = topArt(doc);
    ASSERT_EQ(art.size(), 3u);
    EXPECT_EQ(art[0]->type, ArtType::Raster);
    EXPECT_EQ(art[0]->bitsPerPixel, 1);
    EXPECT_EQ(art[0]->pixelWidth, 4);
    EXPECT_EQ(art[1]->bitsPerPixel, 24);
    EXPECT_EQ(art[2]->type, ArtType::Placed);
    EXPECT_EQ(art[2]->href, "/work/drawings/pics/photo.jpg");
    // The image spans y 2..4 in SVG, which flips on a 50-high page to 46..48.
    const Rect r = doc.bounds(art[0]->id);  // (1,2)-(5,4) in SVG, y flipped in 50
    EXPECT_NEAR(r.x0, 1, 1e-9);
    EXPECT_NEAR(r.y0, 46, 1e-9);
    EXPECT_NEAR(r.x1, 5, 1e-9);
    EXPECT_NEAR(r.y1, 48, 1e-9);
}

TEST(SvgRead, InkscapeLayersPagesUnitsAndNames) {
    // The document unit comes from the named view's document-units attribute. Art before any layer
    // goes into a default layer named by its position. A layer without a label is named by its id.
    // An insensitive layer or path is not editable or is locked, and display none hides it. Art
    // after the last layer starts a new layer numbered by position.
    const Document doc = readDocument(
        svg("<sodipodi:namedview inkscape:document-units=\"in\">"
            "<inkscape:page x=\"0\" y=\"0\" width=\"100\" height=\"50\" inkscape:label=\"One\"/>"
            "<inkscape:page x=\"120\" y=\"0\" width=\"60\" height=\"50\"/>"
            "</sodipodi:namedview>"
            "<path id=\"loose\" d=\"M0 0H1V1Z\"/>"
            "<g inkscape:groupmode=\"layer\" inkscape:label=\"Hidden\" style=\"display:none\">"
            "<g inkscape:groupmode=\"layer\" id=\"sub\"/></g>"
            "<g inkscape:groupmode=\"layer\" id=\"layer2\" sodipodi:insensitive=\"true\">"
            "<path id=\"p\" inkscape:label=\"Named\" d=\"M0 0H1V1Z\" display=\"none\" "
            "sodipodi:insensitive=\"true\"/></g>"
            "<path d=\"M0 0H1V1Z\"/>",
            "viewBox=\"0 0 100 50\" width=\"100\" height=\"50\""));
    EXPECT_EQ(doc.rulerUnits(), RulerUnit::Inches);
    ASSERT_EQ(doc.layers().size(), 4u);
    EXPECT_EQ(doc.layers()[0].name, "Layer 1");
    EXPECT_EQ(topArt(doc, 0)[0]->name, "loose");
    EXPECT_EQ(doc.layers()[1].name, "Hidden");
    EXPECT_FALSE(doc.layers()[1].visible);
    EXPECT_TRUE(doc.layers()[1].editable);
    EXPECT_EQ(topArt(doc, 1)[0]->type, ArtType::Group) << "a nested layer is a group";
    EXPECT_EQ(doc.layers()[2].name, "layer2");
    EXPECT_FALSE(doc.layers()[2].editable);
    const Art* named = topArt(doc, 2)[0];
    EXPECT_EQ(named->name, "Named");
    EXPECT_TRUE(named->hidden);
    EXPECT_TRUE(named->locked);
    EXPECT_EQ(doc.layers()[3].name, "Layer 4") << "art after a layer goes to a layer of its own";

    ASSERT_EQ(doc.artboards().size(), 2u);
    EXPECT_EQ(doc.artboards()[0].name, "One");
    // The page at x 120 px, width 60 and height 50 becomes 90..135 pt by 0..37.5 pt at 3/4 pt per
    // px.
    const Rect second = doc.artboards()[1].bounds;  // px are 3/4 pt
    EXPECT_NEAR(second.x0, 90, 1e-9);
    EXPECT_NEAR(second.x1, 135, 1e-9);
    EXPECT_NEAR(second.y0, 0, 1e-9);
    EXPECT_NEAR(second.y1, 37.5, 1e-9);
    EXPECT_EQ(doc.activeArtboard(), 0);
}

TEST(SvgRead, UseRepeatsItsTargetAsAGroup) {
    const Document doc =
        readDocument(svg("<defs><path id=\"dot\" d=\"M0 0H1V1Z\"/></defs>"
                         "<use xlink:href=\"#dot\" x=\"10\" y=\"0\"/>",
                         "viewBox=\"0 0 100 50\" width=\"100pt\" height=\"50pt\""));
    const Art* g = topArt(doc).at(0);
    ASSERT_EQ(g->type, ArtType::Group);
    // The referenced path's first point (0,0), moved x 10, flips on the 50 pt page to (10, 50).
    EXPECT_QPOINT_NEAR(doc.art(g->members.at(0))->anchors.at(0).p, QPointF(10, 50), 1e-9);
}

// --- Errors --------------------------------------------------------------------------------

struct BadFile {
    const char* name;
    QByteArray data;
    // Only a substring is checked, so the messages may carry more detail around it.
    const char* says;  // a part of the message
};

void PrintTo(const BadFile& c, std::ostream* os) {
    *os << c.name;
}

class SvgErrors : public ::testing::TestWithParam<BadFile> {};

TEST_P(SvgErrors, NameTheFileAndTheProblemAndLeaveTheDocumentAlone) {
    // The sample document already holds art. Its state is snapshot before the read so that a
    // failed read can be shown to leave it unchanged.
    fixture::Sample s;
    const DocumentState before = s.doc.state();
    QString error;
    EXPECT_FALSE(readSvg(GetParam().data, "/drawings/bad.svg", {}, &s.doc, &error));
    // Every message starts with the path given to readSvg and a colon, so the user can see which
    // file failed.
    EXPECT_TRUE(error.startsWith("/drawings/bad.svg:")) << error.toStdString();
    EXPECT_TRUE(error.contains(GetParam().says)) << error.toStdString();
    EXPECT_EQ(s.doc.state(), before);
}

// The truncated case cuts the text at 120 bytes, leaving unclosed elements, so the XML error
// reports a column. The view box case has a negative width, and odd_points gives three numbers,
// which is not a whole number of pairs. The two loop cases are a chain through two uses and a use
// inside its own target.
INSTANTIATE_TEST_SUITE_P(
    Files, SvgErrors,
    ::testing::Values(
        BadFile{"not_xml", "this is not xml", "column"},
        BadFile{"truncated", svg("<g><path d=\"M0 0H1\"/>").left(120), "column"},
        BadFile{"empty", "", "the file is empty"},
        BadFile{"other_root", "<html/>", "not an SVG file"},
        BadFile{"use_loop",
                svg("<defs><g id=\"a\"><use href=\"#b\"/></g><g id=\"b\"><use href=\"#a\"/>"
                    "</g></defs><use href=\"#a\"/>"),
                "reference loop"},
        BadFile{"huge_picture",
                svg("<image width=\"1\" height=\"1\" href=\"data:image/png;base64," +
                    QString::fromLatin1(QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"
                                                            "0000c3500000c35008060000004baf3dca"
                                                            "0000000849444154789c030000000001"
                                                            "480689d2")
                                            .toBase64()) +
                    "\"/>"),
                "more than Easel takes"},
        BadFile{"bad_data_uri",
                svg("<image width=\"1\" height=\"1\" href=\"data:image/png;base64,@@\"/>"),
                "cannot be decoded"},
        BadFile{"unreadable_picture",
                svg("<image width=\"1\" height=\"1\" href=\"data:image/png;base64,aGVsbG8=\"/>"),
                "cannot be read"},
        BadFile{"bad_view_box", svg("", "viewBox=\"0 0 -5 10\""), "view box"},
        BadFile{"odd_points", svg("<polygon points=\"0 0 1\"/>"), "coordinate pairs"},
        BadFile{"bad_transform", svg("<g transform=\"spin(3)\"/>"), "transform"},
        BadFile{"self_use", svg("<g id=\"a\"><use href=\"#a\"/></g>"), "reference loop"}),
    tessaly::test::caseName);

TEST(SvgErrors, AMissingFileIsNamed) {
    Document doc;
    QString error;
    // A path in a directory that does not exist, so opening fails before any parsing.
    EXPECT_FALSE(readSvgFile("/no/such/dir/drawing.svg", &doc, &error));
    EXPECT_TRUE(error.startsWith("/no/such/dir/drawing.svg: cannot open")) << error.toStdString();
}

// --- Round trip ----------------------------------------------------------------------------

// Compares two documents by structure (ids may differ), numbers within a tolerance; returns
// the first difference, or an empty string.
class Compare {
public:
    // Holds references only: both documents must outlive the Compare.
    Compare(const Document& a, const Document& b) : a_(a), b_(b) {}

    // Checks run in a fixed order. After the first failure every later check is a no-op, so the
    // returned string names the earliest difference. The loops also stop early through ok().
    std::string run() {
        check(a_.rulerUnits() == b_.rulerUnits(), "ruler units");
        check(a_.activeArtboard() == b_.activeArtboard(), "active artboard");
        check(a_.artboards().size() == b_.artboards().size(), "artboard count");
        for (size_t i = 0; ok() && i < a_.artboards().size(); ++i) {
            check(a_.artboards()[i].name == b_.artboards()[i].name, "artboard name");
            rect(a_.artboards()[i].bounds, b_.artboards()[i].bounds, "artboard");
        }
        check(a_.layers().size() == b_.layers().size(), "layer count");
        for (size_t i = 0; ok() && i < a_.layers().size(); ++i) {
            const Layer &x = a_.layers()[i], &y = b_.layers()[i];
            check(x.name == y.name && x.visible == y.visible && x.editable == y.editable,
                  "layer " + x.name.toStdString());
            art(x.group, y.group, "layer " + x.name.toStdString());
        }
        return diff_;
    }

private:
    bool ok() const { return diff_.empty(); }
    // Records only the first failing description; later failures never overwrite it.
    void check(bool same, const std::string& what) {
        if (!same && ok())
            diff_ = what;
    }
    void num(double x, double y, const std::string& what) {
        // A relative tolerance of 1e-6 scaled by 1 + |x|. For x = 1000 it allows a difference of
        // about 1e-3, and near zero about 1e-6.
        check(std::abs(x - y) <= 1e-6 * (1 + std::abs(x)), what);
    }
    void point(const QPointF& x, const QPointF& y, const std::string& what) {
        num(x.x(), y.x(), what + " x");
        num(x.y(), y.y(), what + " y");
    }
    void rect(const Rect& x, const Rect& y, const std::string& what) {
        point({x.x0, x.y0}, {y.x0, y.y0}, what);
        point({x.x1, x.y1}, {y.x1, y.y1}, what);
    }
    // Recurses through members, building a slash-separated path of names for the message. A
    // missing art on the first side shows as "?".
    void art(ArtId ia, ArtId ib, const std::string& where) {
        const Art *x = a_.art(ia), *y = b_.art(ib);
        if (!ok())
            return;
        const std::string w = where + "/" + (x ? x->name.toStdString() : "?");
        check(x && y, w + " missing");
        if (!ok())
            return;
        check(x->type == y->type && x->name == y->name && x->hidden == y->hidden &&
                  x->locked == y->locked && x->clipped == y->clipped &&
                  x->clipping == y->clipping && x->closed == y->closed,
              w + " kind, name or flags");
        check(x->anchors.size() == y->anchors.size(), w + " anchor count");
        for (size_t k = 0; ok() && k < x->anchors.size(); ++k) {
            point(x->anchors[k].p, y->anchors[k].p, w + " anchor");
            point(x->anchors[k].in, y->anchors[k].in, w + " in handle");
            point(x->anchors[k].out, y->anchors[k].out, w + " out handle");
            check(x->anchors[k].corner == y->anchors[k].corner, w + " corner");
        }
        // Properties of a paint that is off do not show, and need not survive.
        const PathStyle &s = x->style, &t = y->style;
        check(s.fillPaint == t.fillPaint && s.strokePaint == t.strokePaint, w + " paints");
        if (s.fillPaint && t.fillPaint) {
            check(s.fill.kind == t.fill.kind && s.evenOdd == t.evenOdd, w + " fill");
            num(s.fill.red, t.fill.red, w + " fill red");
            num(s.fill.green, t.fill.green, w + " fill green");
            num(s.fill.blue, t.fill.blue, w + " fill blue");
            num(s.fillOpacity, t.fillOpacity, w + " fill opacity");
        }
        if (s.strokePaint && t.strokePaint) {
            // A miter limit below 1 stands for the default.
            auto miter = [](double m) { return m < 1 ? 4 : m; };
            check(s.stroke.kind == t.stroke.kind && s.lineCap == t.lineCap &&
                      s.lineJoin == t.lineJoin,
                  w + " stroke");
            num(s.stroke.red, t.stroke.red, w + " stroke red");
            num(s.stroke.green, t.stroke.green, w + " stroke green");
            num(s.stroke.blue, t.stroke.blue, w + " stroke blue");
            num(s.strokeWidth, t.strokeWidth, w + " stroke width");
            num(s.strokeOpacity, t.strokeOpacity, w + " stroke opacity");
            num(miter(s.miterLimit), miter(t.miterLimit), w + " miter limit");
        }
        // The clip rule matters for a clipping path even when its fill paint is off, so it is
        // compared outside the fill branch.
        if (x->clipping)
            check(s.evenOdd == t.evenOdd, w + " clip rule");
        check(x->href == y->href && x->data == y->data && x->mimeType == y->mimeType &&
                  x->bitsPerPixel == y->bitsPerPixel && x->aspect == y->aspect,
              w + " picture");
        // Picture frames are compared by their corners in document coordinates, so a frame and
        // transform written differently but placing the picture the same way still match.
        if (x->type == ArtType::Placed || x->type == ArtType::Raster) {
            const QPolygonF p = x->toDocument.map(QPolygonF(x->frame));
            const QPolygonF q = y->toDocument.map(QPolygonF(y->frame));
            for (int k = 0; k < p.size(); ++k)
                point(p[k], q[k], w + " picture corner");
        }
        check(x->mesh.columns() == y->mesh.columns() && x->mesh.rows() == y->mesh.rows(),
              w + " mesh size");
        // A mesh has (columns + 1) x (rows + 1) vertices with four tangents each. Meshes without
        // columns are skipped.
        for (int j = 0; ok() && j <= x->mesh.rows() && x->mesh.columns() > 0; ++j)
            for (int i = 0; i <= x->mesh.columns(); ++i)
                for (int k = 0; k < 4; ++k)
                    point(x->mesh.vertex(i, j).tangent[k], y->mesh.vertex(i, j).tangent[k],
                          w + " mesh");
        check(x->members.size() == y->members.size(), w + " member count");
        for (size_t k = 0; ok() && k < x->members.size(); ++k)
            art(x->members[k], y->members[k], w);
        if (x->type == ArtType::Envelope) {
            check(x->envelopeOptions == y->envelopeOptions && x->fidelity == y->fidelity,
                  w + " envelope options");
            // An envelope's contents and mesh art are separate trees from its members, so each is
            // walked on its own.
            art(x->contents, y->contents, w + " contents");
            art(x->meshArt, y->meshArt, w + " mesh");
        }
    }

    const Document& a_;
    const Document& b_;
    std::string diff_;
};

// Two layers (one hidden and locked), a clip group, both kinds of image, two pages, a compound
// path, strokes and curves, millimetres.
QByteArray roundTripFixture() {
    // The view box equals the size in mm, so user units are millimetres, as with the named view's
    // document-units.
    return svg(QString("<sodipodi:namedview inkscape:document-units=\"mm\">"
                       "<inkscape:page x=\"0\" y=\"0\" width=\"100\" height=\"60\" "
                       "inkscape:label=\"Front\"/>"
                       "<inkscape:page x=\"110\" y=\"0\" width=\"80\" height=\"60\"/>"
                       "</sodipodi:namedview>"
                       "<defs><clipPath id=\"clip\"><rect x=\"5\" y=\"5\" width=\"30\" "
                       "height=\"20\"/></clipPath></defs>"
                       "<g inkscape:groupmode=\"layer\" inkscape:label=\"Art\">"
                       "<g clip-path=\"url(#clip)\" inkscape:label=\"clipped\" "
                       "transform=\"translate(2 3)\">"
                       "<path d=\"M0 0 C10 -5 20 5 30 0 S50 10 60 0 L60 40 Z\" fill=\"#336699\" "
                       "stroke=\"#000000\" stroke-width=\"0.5\" stroke-linejoin=\"round\"/>"
                       "<image x=\"10\" y=\"10\" width=\"4\" height=\"2\" xlink:href=\"%1\"/>"
                       "</g>"
                       "<path d=\"M120 10h20v20h-20z m5 5h10v10h-10z\" fill-rule=\"evenodd\" "
                       "fill-opacity=\"0.5\"/>"
                       "<image x=\"150\" y=\"30\" width=\"20\" height=\"10\" "
                       "xlink:href=\"pictures/photo.jpg\" transform=\"rotate(10)\" "
                       "preserveAspectRatio=\"none\"/>"
                       "</g>"
                       "<g inkscape:groupmode=\"layer\" inkscape:label=\"Guides\" "
                       "style=\"display:none\" sodipodi:insensitive=\"true\">"
                       "<path d=\"M0 30 H190\" stroke=\"#ff0000\" display=\"none\"/></g>")
                   .arg(pngUri(QImage::Format_Mono)),
               "width=\"190mm\" height=\"60mm\" viewBox=\"0 0 190 60\"");
}

TEST(SvgRoundTrip, ReadingWhatEaselWroteGivesTheSameDocument) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The temporary directory is the base for the relative picture path.
    const Document first = readDocument(roundTripFixture(), dir.path());
    // Check the fixture reads as meant, so that the round trip covers every part of it.
    ASSERT_EQ(first.layers().size(), 2u);
    ASSERT_EQ(first.artboards().size(), 2u);
    const auto art = topArt(first);
    ASSERT_EQ(art.size(), 3u);
    ASSERT_TRUE(art[0]->clipped);
    // The clipped group's members are the clip, the path and the image, so index 2 is the mono
    // picture.
    EXPECT_EQ(first.art(art[0]->members.at(2))->bitsPerPixel, 1);
    EXPECT_EQ(art[1]->type, ArtType::CompoundPath);
    EXPECT_EQ(art[2]->type, ArtType::Placed);

    // The file is written one directory deeper than the base. The relative href must therefore be
    // rewritten, and it still has to resolve to the same picture when read back.
    const QString path = dir.filePath("out/drawing.svg");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("out")));
    QString error;
    ASSERT_TRUE(writeSvgFile(first, path, &error)) << error.toStdString();
    Document second;
    ASSERT_TRUE(readSvgFile(path, &second, &error)) << error.toStdString();
    EXPECT_EQ(Compare(first, second).run(), "");
    EXPECT_EQ(second.art(topArt(second)[2]->id)->href, dir.filePath("pictures/photo.jpg"));

    // Writing again gives the same text.
    const QByteArray once = writeSvg(second, dir.filePath("out"));
    Document third;
    ASSERT_TRUE(readSvg(once, "again.svg", dir.filePath("out"), &third, &error));
    EXPECT_EQ(QString::fromUtf8(writeSvg(third, dir.filePath("out"))).toStdString(),
              QString::fromUtf8(once).toStdString());
}

TEST(SvgRoundTrip, EaselsOwnArtKeepsItsShape) {
    fixture::Sample s;
    // Each change moves the sample away from defaults that a careless writer could drop: feet as
    // the unit, a moved handle, a stroke, fill turned off, a mesh, an unnamed artboard, and a
    // second artboard made active.
    s.doc.setRulerUnits(RulerUnit::Feet);
    s.doc.art(s.a)->anchors[1].out = QPointF(12, 3);
    s.doc.art(s.a)->style.strokePaint = true;
    s.doc.art(s.a)->style.strokeWidth = 2;
    s.doc.art(s.a)->style.stroke.kind = ColorKind::Rgb;
    s.doc.art(s.c)->style.fill.kind = ColorKind::None;
    s.doc.art(s.c)->style.fillPaint = false;
    Art mesh;
    mesh.type = ArtType::Mesh;
    mesh.mesh = Mesh::rectangle(Rect{50, 50, 80, 70});
    // Splitting at u 0.5 gives the mesh two columns, so interior vertex (1,1) exists for its
    // tangent to be moved.
    mesh.mesh.insertU(0.5);
    mesh.mesh.vertex(1, 1).tangent[3] = QPointF(66, 61);
    s.doc.addArt(s.doc.layer(s.front)->group, mesh);
    s.doc.artboards()[0].name.clear();
    s.doc.addArtboard("Second", Rect{400, -20, 500, 80});
    s.doc.setActiveArtboard(1);

    Document back;
    QString error;
    // An empty base directory is given to both writer and reader, since the sample has no linked
    // pictures.
    ASSERT_TRUE(readSvg(writeSvg(s.doc, {}), "easel.svg", {}, &back, &error))
        << error.toStdString();
    EXPECT_EQ(Compare(s.doc, back).run(), "");
}

// The sample's pair of red squares in an envelope whose mesh leans its top edge 15 pt right.
Document leaningEnvelope() {
    fixture::Sample s;
    s.doc.art(s.group)->selected = true;
    ArtId env = kNoArt;
    // makeEnvelope acts on the selection, so the group is selected first. Zero is the success
    // result.
    EXPECT_EQ(s.doc.makeEnvelope(0xFFFF, 100, &env), 0);
    s.doc.art(env)->name = "Tessaly";
    Mesh& mesh = s.doc.art(s.doc.art(env)->meshArt)->mesh;
    // Both vertices of the top row (j = 1) move 15 pt right with all their tangents, so the top
    // edge slides without bending. Tangent 2 of each bottom vertex moves 5 pt so that the sides
    // curve along.
    for (int i = 0; i <= 1; ++i) {
        MeshVertex& top = mesh.vertex(i, 1);
        top.p += QPointF(15, 0);
        for (QPointF& t : top.tangent)
            t += QPointF(15, 0);
        mesh.vertex(i, 0).tangent[2] += QPointF(5, 0);  // the sides' handles lean along
    }
    return std::move(s.doc);
}

TEST(SvgRoundTrip, AnEnvelopeComesBackWithItsContentsAndMesh) {
    const Document doc = leaningEnvelope();
    Document back;
    QString error;
    ASSERT_TRUE(readSvg(writeSvg(doc, {}), "easel.svg", {}, &back, &error)) << error.toStdString();
    EXPECT_EQ(Compare(doc, back).run(), "");
    // The sample's art lives in its second layer, so the envelope is read from layer index 1.
    const Art* env = topArt(back, 1).at(0);
    EXPECT_EQ(env->type, ArtType::Envelope);
    EXPECT_EQ(env->name, "Tessaly");
    EXPECT_EQ(back.art(env->contents)->name, "pair");
}

// A label bent past its artboard is shown whole by other viewers, and the artboard stays.
TEST(SvgRoundTrip, ThePageGrowsToShowABentLabelWholeAndTheArtboardStays) {
    Document doc = leaningEnvelope();
    Mesh& mesh = doc.art(topArt(doc, 1).at(0)->meshArt)->mesh;
    for (int i = 0; i <= 1; ++i) {
        MeshVertex& top = mesh.vertex(i, 1);
        // The earlier 15 pt lean right less these 40 pt leaves the top edge 25 pt left of the
        // artboard.
        top.p -= QPointF(40, 0);  // now 25 pt left of the artboard's left edge
        for (QPointF& t : top.tangent)
            t -= QPointF(40, 0);
    }
    const QByteArray text = writeSvg(doc, {});
    QSvgRenderer viewer(text);
    ASSERT_TRUE(viewer.isValid());
    // The written view box must reach at least 25 pt left so that the bent art is visible. Reading
    // back must still give the original artboard, which Compare checks.
    EXPECT_LE(viewer.viewBoxF().left(), -25);

    Document back;
    QString error;
    ASSERT_TRUE(readSvg(text, "easel.svg", {}, &back, &error)) << error.toStdString();
    EXPECT_EQ(Compare(doc, back).run(), "");
}

// Another program's renderer, which knows nothing of Easel, shows the bent squares.
TEST(SvgRoundTrip, AnyViewerShowsTheEnvelopeBent) {
    const QByteArray svgText = writeSvg(leaningEnvelope(), {});
    QSvgRenderer viewer(svgText);
    ASSERT_TRUE(viewer.isValid());
    // The page is 300 x 200 pt, so rendering at 300 x 200 pixels maps one point to one pixel.
    QImage image(300, 200, QImage::Format_ARGB32);  // the page, one pixel per point
    image.fill(Qt::white);
    QPainter painter(&image);
    viewer.render(&painter, QRectF(0, 0, 300, 200));
    painter.end();
    // Document point (x, y) is pixel (x, 200 - y). At y = 8 the left square has moved 12 right.
    auto red = [&](double x, double y) {
        // Red means a red channel above 200 with green below 60, which excludes the white
        // background and blended edge pixels.
        return image.pixelColor(int(x), int(200 - y)).red() > 200 &&
               image.pixelColor(int(x), int(200 - y)).green() < 60;
    };
    EXPECT_TRUE(red(17, 8)) << "inside the bent square";
    EXPECT_FALSE(red(3, 8)) << "where the square was before it was bent";
    EXPECT_TRUE(red(4, 1)) << "the bottom edge stays";
}

}  // namespace
}  // namespace easel
