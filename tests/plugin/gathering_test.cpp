/*
 * Tests for gathering the artwork an envelope will bend: selecting what lies on the active
 * artboard, scanning a selection for images, measuring what a group visibly covers, and building
 * the envelope mesh. Each test builds a Fixture, which makes a one-layer document with a single
 * 100 by 100 artboard, hands it to an EaselHost and begins a command. The test then adds art under
 * the layer's group and calls the function under test through the host. Several tests end by
 * checking that the host reports no open art sets, art arrays or mesh vertices, so the code under
 * test must release what it opens, even when it throws.
 */
#include "gathering.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "case_name.h"
#include "document.h"
#include "easel_fixture.h"
#include "easel_host.h"
#include "label_job.h"

namespace plugin {
namespace {

using easel::Art;
using easel::ArtId;
using easel::Document;
using easel::EaselHost;

// Builds an axis-aligned square from its lower-left corner and side, so square(100, 20, 10) spans
// x 100 to 110 and y 20 to 30.
Art square(double x, double y, double size, bool selected = false) {
    Art a = test::rectangleArt("", x, y, x + size, y + size);
    a.selected = selected;
    return a;
}

// An empty group; with clipped set it is a clip group, whose clipping member limits what its other
// members show.
Art group(bool clipped = false) {
    Art g;
    g.type = host::ArtType::Group;
    g.clipped = clipped;
    return g;
}

// A selected 10 by 10 image. Only a Placed image gets a link path, so Placed stands for linked art
// and Raster for embedded pixels of the given depth. The transform maps y to 10 - y, which takes
// the frame onto itself turned upside down.
Art image(host::ArtType type, int bitsPerPixel) {
    Art a;
    a.type = type;
    a.frame = QRectF(0, 0, 10, 10);
    a.toDocument = QTransform(1, 0, 0, -1, 0, 10);
    a.bitsPerPixel = bitsPerPixel;
    a.href = type == host::ArtType::Placed ? "/pictures/photo.jpg" : "";
    a.selected = true;
    return a;
}

struct Fixture {
    Document doc;
    EaselHost host;
    ArtId top = easel::kNoArt;

    Fixture() {
        // top is the new layer's own group, the container that art goes into when no other is
        // named.
        top = doc.layer(doc.addLayer("Layer 1"))->group;
        doc.addArtboard("Page", Rect{0, 0, 100, 100});
        doc.setActiveArtboard(0);
        host.setDocument(&doc);
        doc.beginCommand();
    }
    ArtId add(Art a, ArtId container = easel::kNoArt) {
        // kNoArt tests false, so leaving out the container puts the art in the layer's group.
        return doc.addArt(container ? container : top, std::move(a));
    }
    bool selected(ArtId id) const { return doc.art(id)->selected; }
    // Walks every art; the callback returns true so the walk continues, which means that with
    // duplicate names the last one visited is returned, and nullptr is returned when none matches.
    const Art* named(const char* name) const {
        const Art* found = nullptr;
        doc.walk([&](const Art& a) {
            if (a.name == name)
                found = &a;
            return true;
        });
        return found;
    }
};

// Checks which art is selected: art that meets the artboard, even at an edge, is selected, and a
// group is taken whole even though a member of it lies outside. Hidden and locked art is left out,
// and a selection made earlier beyond the artboard is cleared. A boundaries helper path is also
// added and selected: closed, with no fill or stroke, and with anchors on the artboard's corners.
TEST(ArtboardSelection, TakesWhatOverlapsTheArtboardAndCoversIt) {
    Fixture f;
    // Spanning x 100 to 110, this square shares only the line x = 100 with an artboard that runs
    // from 0 to 100.
    const ArtId touching = f.add(square(100, 20, 10));  // only its left edge meets the artboard
    const ArtId straddling = f.add(group());
    const ArtId inside = f.add(square(10, 10, 10), straddling);
    // Spanning x 150 to 160, this square lies wholly outside; it stays unselected while its group
    // is selected.
    const ArtId outside = f.add(square(150, 10, 10), straddling);
    Art hidden = square(30, 30, 10);
    hidden.hidden = true;
    const ArtId hiddenId = f.add(hidden);
    Art locked = square(50, 50, 10);
    locked.locked = true;
    const ArtId lockedId = f.add(locked);
    Art far = square(300, 300, 10);
    far.selected = true;
    const ArtId farId = f.add(far);

    prepareArtboardSelection(f.host);

    EXPECT_TRUE(f.selected(touching));
    EXPECT_TRUE(f.selected(straddling)) << "a group is taken whole";
    EXPECT_TRUE(f.selected(inside));
    EXPECT_FALSE(f.selected(outside));
    EXPECT_FALSE(f.selected(hiddenId));
    EXPECT_FALSE(f.selected(lockedId));
    EXPECT_FALSE(f.selected(farId)) << "an earlier selection outside the artboard is dropped";

    const Art* helper = f.named(kBoundariesHelperName);
    ASSERT_NE(helper, nullptr);
    EXPECT_TRUE(helper->selected);
    EXPECT_TRUE(helper->closed);
    EXPECT_FALSE(helper->style.fillPaint);
    EXPECT_FALSE(helper->style.strokePaint);
    // Expected corner order: (0,0), (100,0), (100,100), (0,100).
    const std::vector<QPointF> corners{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    ASSERT_EQ(helper->anchors.size(), corners.size());
    for (size_t k = 0; k < corners.size(); ++k) {
        EXPECT_EQ(helper->anchors[k].p, corners[k]) << "corner " << k;
        // Both handles sit on the anchor, so every side is a straight segment.
        EXPECT_EQ(helper->anchors[k].in, corners[k]);
        EXPECT_EQ(helper->anchors[k].out, corners[k]);
        EXPECT_TRUE(helper->anchors[k].corner);
    }

    // The label is the artboard; the envelope also spans the group's member outside it.
    LabelJob job;
    createEnvelope(f.host, job, false);
    EXPECT_EQ(job.width, 100);
    EXPECT_EQ(job.height, 100);
    // 160 is the right edge of the outside square at 150 + 10.
    EXPECT_EQ(job.mesh->B.x1, 160);
}

// In each case the only art on the artboard is out of reach, because it or its layer is hidden or
// locked, and another square lies far off at 500. prepareArtboardSelection must throw code 0 with
// the given message.
TEST(ArtboardSelection, RefusesAnArtboardWithNothingToTake) {
    struct Case {
        const char* name;
        bool hidden, locked, layerHidden, layerLocked;
    } cases[] = {
        {"hidden art", true, false, false, false},
        {"locked art", false, true, false, false},
        {"hidden layer", false, false, true, false},
        {"locked layer", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Art a = square(10, 10, 10);
        a.hidden = c.hidden;
        a.locked = c.locked;
        f.add(a);
        f.add(square(500, 500, 10));
        easel::Layer* layer = f.doc.layer(f.doc.layers().front().id);
        // The layer flags are the inverse of the case flags: hidden means not visible, and locked
        // means not editable.
        layer->visible = !c.layerHidden;
        layer->editable = !c.layerLocked;
        try {
            prepareArtboardSelection(f.host);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.code, 0);
            EXPECT_EQ(e.message, "There is no artwork in the current artboard");
        }
        // This is checked after the throw, so the art set opened while gathering must also be
        // closed on the error path.
        EXPECT_EQ(f.host.openArtSets(), 0);
    }
}

// The art to add, whether the scan should let the envelope go ahead, and which image warning it
// should give.
struct ScanCase {
    const char* name;
    std::vector<Art> selection;
    bool proceed;
    ImageWarning warning;
};
void PrintTo(const ScanCase& c, std::ostream* out) {
    *out << c.name;
}

class Scan : public ::testing::TestWithParam<ScanCase> {};

// Adds the case's art, scans it, and requires that every art array the scan opened has been
// closed.
TEST_P(Scan, WarnsAboutImagesTheEnvelopeLeavesFlat) {
    Fixture f;
    for (const Art& a : GetParam().selection)
        f.add(a);
    const SelectionScan scan = scanSelection(f.host);
    EXPECT_EQ(scan.proceed, GetParam().proceed);
    EXPECT_EQ(scan.warning, GetParam().warning);
    EXPECT_EQ(f.host.openArtArrays(), 0);
}

// An ordinary selected path, the kind of artwork that lets a scan go ahead alongside images.
Art selectedSquare() {
    Art a = square(0, 0, 10);
    a.selected = true;
    return a;
}
// Shared images, all selected: a linked placed image, and embedded rasters of one and of eight
// bits per pixel.
const Art kLinked = image(host::ArtType::Placed, 0);
const Art kOneBit = image(host::ArtType::Raster, 1);
const Art kEightBit = image(host::ArtType::Raster, 8);

// Rules the cases pin down. A selection made only of linked or one-bit images cannot go ahead.
// Adding a path lets it go ahead and keeps the warning. Linked outranks monochrome even when the
// one-bit image comes first. An eight-bit raster gives no warning.
INSTANTIATE_TEST_SUITE_P(
    Selections, Scan,
    ::testing::Values(
        ScanCase{"only linked", {kLinked}, false, ImageWarning::Linked},
        ScanCase{"linked and a path", {kLinked, selectedSquare()}, true, ImageWarning::Linked},
        ScanCase{"only one-bit", {kOneBit, kOneBit}, false, ImageWarning::Monochrome},
        ScanCase{"one-bit and a path", {kOneBit, selectedSquare()}, true, ImageWarning::Monochrome},
        ScanCase{"linked before monochrome", {kOneBit, kLinked}, false, ImageWarning::Linked},
        ScanCase{"eight-bit", {kEightBit}, true, ImageWarning::None},
        ScanCase{"nothing special", {selectedSquare()}, true, ImageWarning::None}),
    tessaly::test::caseName);

// The linked image starts unselected and is picked up by artboard selection, so it still warns.
// The boundaries helper added alongside it is a path, and that lets the scan go ahead.
TEST(Scan, TheArtboardHelperCountsAsArtworkToBend) {
    Fixture f;
    Art linked = image(host::ArtType::Placed, 0);
    linked.selected = false;
    f.add(linked);
    prepareArtboardSelection(f.host);
    const SelectionScan scan = scanSelection(f.host);
    EXPECT_EQ(scan.warning, ImageWarning::Linked);
    EXPECT_TRUE(scan.proceed);
}

// The outer group's extent joins the square at 10 to 30 with the window's clipping frame at x 60
// to 70 and y 15 to 25, giving (10, 10, 70, 30). It ignores the hidden square, the window's larger
// member at 55 to 95, and the clip group that shows nothing.
TEST(VisibleBounds, CountsOnlyWhatShows) {
    Fixture f;
    const ArtId outer = f.add(group());
    f.add(square(10, 10, 20), outer);
    // A clip group whose clipping path misses its other members shows nothing, and must not
    // stretch the outer group's extent to the origin.
    const ArtId clipped = f.add(group(true), outer);
    Art clip = square(500, 500, 10);
    clip.clipping = true;
    f.add(clip, clipped);
    f.add(square(40, 40, 10), clipped);
    // A hidden member counts for nothing.
    Art hidden = square(-50, -50, 5);
    hidden.hidden = true;
    f.add(hidden, outer);
    // A visible clip group counts as far as its clipping path.
    const ArtId window = f.add(group(true), outer);
    Art frame = square(60, 15, 10);
    frame.clipping = true;
    f.add(frame, window);
    f.add(square(55, 0, 40), window);

    // The clipping square at 500 misses the member at 40 to 50, so nothing shows, and the result
    // comes back as all zeros.
    const Rect r = visibleBounds(f.host, EaselHost::handleOf(clipped));
    EXPECT_EQ((std::vector<double>{r.x0, r.y0, r.x1, r.y1}), (std::vector<double>{0, 0, 0, 0}));
    const Rect all = visibleBounds(f.host, EaselHost::handleOf(outer));
    EXPECT_EQ((std::vector<double>{all.x0, all.y0, all.x1, all.y1}),
              (std::vector<double>{10, 10, 70, 30}));
}

// After createEnvelope, each new layout with a 4 by 3 grid and a different cone must still leave
// the host's mesh at 16 columns by 8 rows, with no mesh vertex access left open.
TEST(EnvelopeMesh, HasSixteenByEightPatchesAfterAnyNumberOfLayouts) {
    Fixture f;
    Art a = square(0, 0, 50);
    a.selected = true;
    f.add(a);
    LabelJob job;
    createEnvelope(f.host, job, true);
    const ConeParams cones[] = {
        {80, 60, fxpipe::Top}, {60, 80, fxpipe::Middle}, {70, 70, fxpipe::Bottom}};
    for (const ConeParams& p : cones) {
        job.mesh->setGrid(4, 3);
        job.mesh->layout(p);
        int32_t columns = 0, rows = 0;
        ASSERT_EQ(f.host.getMeshSize(job.meshArt, &columns, &rows), host::kNoError);
        EXPECT_EQ(columns, 16);
        EXPECT_EQ(rows, 8);
    }
    EXPECT_EQ(f.host.openMeshVertices(), 0);
}

}  // namespace
}  // namespace plugin
