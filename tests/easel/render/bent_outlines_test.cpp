// A job bends each path once: measuring keeps the bent outlines, and the picture drawn from
// them is the picture drawn afresh.

#include <gtest/gtest.h>

#include <QImage>

#include "bent_outlines.h"
#include "fixture.h"
#include "read_document.h"
#include "renderer.h"

namespace easel {
namespace {

// Stroked and filled shapes (one of them open), a clipped group and a faded one, all in one
// envelope whose mesh pulls a corner out.
Document bentLabel() {
    Document doc = fixture::readDocument(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 50\" width=\"100pt\" "
        "height=\"50pt\">"
        "<circle cx=\"20\" cy=\"25\" r=\"12\" fill=\"#c33\" stroke=\"#000\" stroke-width=\"2\"/>"
        "<clipPath id=\"c\"><rect x=\"40\" y=\"5\" width=\"20\" height=\"30\"/></clipPath>"
        "<g clip-path=\"url(#c)\"><rect x=\"35\" y=\"10\" width=\"30\" height=\"30\" "
        "fill=\"#3c3\"/></g>"
        "<g opacity=\"0.5\"><path d=\"M70 5L95 45L70 45Z\" fill=\"#33c\" stroke=\"#000\" "
        "stroke-linejoin=\"round\"/></g>"
        "<path d=\"M5 48C15 36 25 36 35 48\" fill=\"#cc3\" stroke=\"#000\"/></svg>");
    ArtId envelope = kNoArt;
    EXPECT_EQ(fixture::envelopeAllArt(doc, &envelope), plugin::host::kNoError);
    Mesh& mesh = doc.art(doc.art(envelope)->meshArt)->mesh;
    mesh.vertex(1, 1).p += QPointF(20, 8);
    mesh.vertex(1, 1).tangent[0] += QPointF(20, 8);
    return doc;
}

class BentOnce : public ::testing::TestWithParam<double> {};

TEST_P(BentOnce, MeasuringKeepsTheOutlinesAndDrawingThemGivesTheSamePicture) {
    const double dpi = GetParam();
    const Document doc = bentLabel();
    ArtId envelope = kNoArt;
    doc.walk([&](const Art& a) {
        if (a.type == ArtType::Envelope)
            envelope = a.id;
        return true;
    });
    ASSERT_NE(envelope, kNoArt);

    BentOutlines outlines(bendTolerance(dpi / 72));
    bool empty = true;
    const Rect kept = paintedBounds(doc, envelope, &empty, &outlines);
    ASSERT_FALSE(empty);
    auto everyPathKept = [&](const Art& a) {
        if (a.type == ArtType::Path) {
            EXPECT_TRUE(outlines.find(a.id, 1, true) || outlines.find(a.id, 1, false))
                << "path " << a.id << " was not kept";
        }
        return true;
    };
    doc.walkFrom(doc.art(envelope)->contents, everyPathKept);

    Rect area = outputArea(doc);
    bool none = false;
    unite(area, none, kept);
    const QImage fromKept = renderImage(doc, area, dpi, Qt::white, &outlines);
    const QImage afresh = renderImage(doc, area, dpi, Qt::white);
    ASSERT_EQ(fromKept.size(), afresh.size());
    EXPECT_TRUE(fromKept == afresh) << "at " << dpi << " dpi";

    // A closed shape is bent once for its fill and its stroke; an open one is bent for each,
    // as its fill closes it.
    const std::vector<ArtId>& members = doc.art(doc.art(envelope)->contents)->members;
    const ArtId circle = members.front(), open = members.back();
    ASSERT_TRUE(outlines.find(circle, 1, false));
    EXPECT_FALSE(outlines.find(circle, 1, true));
    EXPECT_TRUE(outlines.find(open, 1, false));
    EXPECT_TRUE(outlines.find(open, 1, true));

    // Drawing takes what was kept, not a fresh bend: an outline kept empty draws nothing.
    outlines.keep(circle, 1, false, PathRecording());
    EXPECT_FALSE(renderImage(doc, area, dpi, Qt::white, &outlines) == afresh);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, BentOnce, ::testing::Values(72.0, 150.0, 300.0),
                         [](const ::testing::TestParamInfo<double>& c) {
                             return std::to_string(static_cast<int>(c.param)) + "dpi";
                         });

}  // namespace
}  // namespace easel
