/*
 * Checks the print side of a cone label against the sector figures from referenceSector: reading
 * the cone back from the envelope's note, adding the cut-line layer, adding bleed, writing
 * dimensions and sizing a cup template. PrintedLabel builds one envelope over a group whose
 * background reaches 10 beyond the label rectangle R, and stores the cone record in the envelope's
 * note. Each fixture test starts from that envelope, and labelCone is the way in for the bleed
 * test.
 */
#include "label_print.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cup_template.h"
#include "fixture.h"
#include "reference_cone.h"
#include "warp.h"

namespace easel::print {
namespace {

using fixture::square;

// The worked cup: diameters 120 and 80 on a label (0, 0)-(200, 50) fitted to the top, so the
// rims lie 150 and 100 from an apex at (100, -100) and the sector opens 4/3 rad. The art
// reaches 10 beyond the label all round.
class PrintedLabel : public ::testing::Test {
protected:
    void SetUp() override {
        layer = doc.addLayer("Art");
        Art group;
        group.type = ArtType::Group;
        const ArtId g = doc.addArt(doc.layer(layer)->group, group);
        Art background = square(-10, -10, 220);
        // square(-10, -10, 220) starts as a 220 square; moving these two anchors and their handles
        // to y 60 trims it to (-10, -10)-(210, 60), the same art box the note records below.
        background.anchors[2].p = background.anchors[2].in = background.anchors[2].out = {210, 60};
        background.anchors[3].p = background.anchors[3].in = background.anchors[3].out = {-10, 60};
        background.name = "background";
        doc.addArt(g, background);
        doc.art(g)->selected = true;
        ASSERT_EQ(doc.makeEnvelope(0xFFFF, 100, &envelope), plugin::host::kNoError);
        doc.art(envelope)->name = "Tessaly";
        // The note holds the diameters, the fit, the label rectangle and the art box; labelCone
        // reads the cone back from this text alone.
        doc.art(envelope)->note = QString::fromStdString(
            plugin::encodeConeRecord({{120, 80, fxpipe::Top}, R, {-10, -10, 210, 60}}));
    }

    const plugin::Rect R{0, 0, 200, 50};
    const tessaly::test::ReferenceSector ref =
        tessaly::test::referenceSector(120, 80, tessaly::test::Fit::Top, 0, 0, 200, 50);
    Document doc;
    LayerId layer = 0;
    ArtId envelope = kNoArt;
};

TEST_F(PrintedLabel, KnowsItsConeFromTheEnvelopesNote) {
    const std::optional<LabelCone> cone = labelCone(doc, envelope);
    ASSERT_TRUE(cone.has_value());
    EXPECT_NEAR(cone->place.apex.x, ref.apexX, 1e-9);
    EXPECT_NEAR(cone->place.apex.y, ref.apexY, 1e-9);
    EXPECT_NEAR(cone->place.outerRadius, ref.outer, 1e-9);
    EXPECT_NEAR(cone->figures.angle, ref.angle, 1e-12);

    // A note that is not a cone record gives no cone, and so does art that is not an envelope,
    // such as the layer's group.
    doc.art(envelope)->note = "drawn by hand";
    EXPECT_FALSE(labelCone(doc, envelope).has_value());
    EXPECT_FALSE(labelCone(doc, doc.layer(layer)->group).has_value());
}

TEST_F(PrintedLabel, TheWindowsCutLineIsOneUndoableStepForNewLabelsOnly) {
    // Envelopes in the list count as existing before the job and get no cut line, so 0. With an
    // empty list the same envelope is new: one cut line on one new layer, which a single undo
    // takes away.
    EXPECT_EQ(addCutLinesToNewLabels(doc, {envelope}), 0) << "a label from before the job";
    const size_t layers = doc.layers().size();
    EXPECT_EQ(addCutLinesToNewLabels(doc, {}), 1);
    ASSERT_EQ(doc.layers().size(), layers + 1);
    EXPECT_EQ(doc.layers().back().name, kCutLayerName);
    ASSERT_TRUE(doc.undo());
    EXPECT_EQ(doc.layers().size(), layers);
}

TEST_F(PrintedLabel, BleedKeepsTheLabelsMapAndBendsTheMarginsAsStrips) {
    const std::optional<LabelCone> cone = labelCone(doc, envelope);
    ASSERT_TRUE(cone.has_value());
    // 6 is the bleed width. addBleed wraps the envelope in a clipped group that takes the
    // envelope's old place, with the clipping path as the group's first member.
    const ArtId group = addBleed(doc, envelope, *cone, 6);

    const Art* g = doc.art(group);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->clipped);
    EXPECT_EQ(doc.art(envelope)->parent, group);
    EXPECT_EQ(g->parent, doc.layer(layer)->group) << "where the envelope was";
    EXPECT_TRUE(doc.art(g->members.front())->clipping);

    const Art* e = doc.art(envelope);
    const MeshMap map(doc.art(e->meshArt)->mesh, doc.bounds(e->contents));
    // Worked point: fx 0.5, fy 0 gives a = 0 and r = ref.inner = 100, so (100, 0) maps to (100,
    // -100 + 100), the middle of the inner rim. fx 1 turns by a = 2/3 rad, half the sector.
    for (double fx : {0.0, 0.13, 0.5, 0.91, 1.0}) {
        for (double fy : {0.0, 0.4, 1.0}) {
            // Inside the label: angle in proportion to x, radius to y.
            const double a = (fx - 0.5) * ref.angle, r = ref.inner + fy * 50;
            EXPECT_QPOINT_NEAR(map.map({200 * fx, 50 * fy}),
                               QPointF(ref.apexX + r * std::sin(a), ref.apexY + r * std::cos(a)),
                               1e-3);
        }
    }
    // Beyond the left edge, square to it, as far out as the art lies beyond the label.
    for (double y : {-10.0, 0.0, 25.0, 50.0, 60.0}) {
        // Rotating by half the sector angle lines the left edge up with an axis. (-10, y) must
        // then lie 10 out from that edge and ref.inner + y along it, so y 60 lands 160 from the
        // apex, 10 past the 150 outer rim: the margin is a straight strip, not a bent ring.
        const QPointF p = map.map({-10, y});
        double radius, phi;
        ref.local(p.x(), p.y(), &radius, &phi);
        EXPECT_NEAR(-radius * std::sin(phi + ref.angle / 2), 10, 1e-3) << "at y " << y;
        EXPECT_NEAR(radius * std::cos(phi + ref.angle / 2), ref.inner + y, 1e-3) << "at y " << y;
    }
}

TEST(Dimensions, ReadInTheDocumentsUnitAndInPoints) {
    const plugin::SectorFigures f = plugin::sectorFigures(200, 50, {120, 80, fxpipe::Top});
    const QStringList mm = dimensionsText(f, plugin::host::RulerUnit::Millimeters);
    EXPECT_EQ(mm.front(), "outer radius 52.92 mm (150.00 pt)");
    EXPECT_TRUE(mm.contains("angle 76.39 degrees")) << mm.join('\n').toStdString();
    EXPECT_EQ(dimensionsText(f, plugin::host::RulerUnit::Points).front(), "outer radius 150.00 pt");
    const QJsonObject json = dimensionsJson(f, plugin::host::RulerUnit::Inches);
    EXPECT_EQ(json.value("unit").toString(), "in");
    EXPECT_NEAR(json.value("outerRadius").toObject().value("in").toDouble(), 150.0 / 72, 1e-12);
}

TEST(CupTemplate, IsAsWideAsTheRimLessTheGapAndAsHighAsTheSide) {
    CupMeasurements cup;
    cup.top = 120;
    cup.bottom = 80;
    // The expected size is the top circumference less the gap, 120π − 10 ≈ 366.99 wide, and the 52
    // slant high. A gap as long as the circumference leaves no width, and templateArtboard refuses
    // it with a message.
    cup.height = 48;  // a side of 52 = sqrt(48^2 + 20^2)
    cup.gap = 10;
    QString error;
    const std::optional<Rect> board = templateArtboard(cup, &error);
    ASSERT_TRUE(board.has_value()) << error.toStdString();
    EXPECT_NEAR(board->width(), 120 * plugin::kPi - 10, 1e-9);
    EXPECT_NEAR(board->height(), 52, 1e-9);

    cup.gap = 120 * plugin::kPi;
    EXPECT_FALSE(templateArtboard(cup, &error).has_value());
    EXPECT_TRUE(error.contains("shorter than the fitted circumference")) << error.toStdString();
}

}  // namespace
}  // namespace easel::print
