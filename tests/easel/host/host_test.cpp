/*
 * Tests EaselHost, the host side of the plug-in interface, against the fixture's Sample document.
 * It covers walking layers and art, selection arrays and sets, attribute masks, building paths,
 * rejecting bad handles, update flags, menus, redraw and alert notifications, and editing envelope
 * meshes. Every call returns an Error where 0 means success. Named constants report a bad
 * argument, a stale handle, the wrong kind of art, a state conflict or a missing document. Tests
 * compare the host's answers with EaselHost::handleOf of the document's art ids. They also check
 * that arrays, sets and mesh vertex handles the host hands out were all given back, through its
 * open counters.
 */
#include "easel_host.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

#include "fixture.h"
#include "near.h"

namespace easel {
namespace {

using namespace plugin::host;
using fixture::Sample;

// Converts a document art id into the handle the host would return for it, so expected values are
// built the same way as the host's answers.
ArtHandle h(ArtId id) {
    return EaselHost::handleOf(id);
}

class Host : public ::testing::Test {
protected:
    // The host must have a document before any call; with none, calls fail with kNoDocumentError,
    // as the stale-handle test shows.
    Host() { host.setDocument(&s.doc); }

    // Copies the host's selection array into a vector and frees it at once, so no test that uses
    // this helper leaves an array open.
    std::vector<ArtHandle> selectedArt() {
        ArtHandle* arts = nullptr;
        int32_t count = -1;
        EXPECT_EQ(host.getSelectedArt(&arts, &count), 0);
        std::vector<ArtHandle> out(arts, arts + count);
        EXPECT_EQ(host.freeArtArray(arts), 0);
        return out;
    }

    Sample s;
    EaselHost host;
};

// Layer indices run back to front, so the front layer is index 1 of 2. Its top art is a group
// whose members are s.group then s.c, and the walk ends with the invalid handle.
TEST_F(Host, WalksLayersGroupsAndSiblingsBackToFront) {
    int32_t n = 0;
    ASSERT_EQ(host.countLayers(&n), 0);
    ASSERT_EQ(n, 2);
    LayerHandle front;
    ASSERT_EQ(host.getNthLayer(1, &front), 0);
    ArtHandle top, first, next, end;
    ASSERT_EQ(host.getFirstArtOfLayer(front, &top), 0);
    ASSERT_EQ(host.getArtFirstChild(top, &first), 0);
    EXPECT_EQ(first, h(s.group));
    ASSERT_EQ(host.getArtSibling(first, &next), 0);
    EXPECT_EQ(next, h(s.c));
    ASSERT_EQ(host.getArtSibling(next, &end), 0);
    EXPECT_FALSE(end.valid());
    // A path has no members: success and the invalid handle.
    ArtHandle none{12345};
    ASSERT_EQ(host.getArtFirstChild(h(s.c), &none), 0);
    EXPECT_FALSE(none.valid());
    // Valid indices are 0 to count-1, so index 2 of 2 layers is out of range.
    EXPECT_EQ(host.getNthLayer(2, &front), kBadArgumentError);
}

TEST_F(Host, ASiblingWalkStaysRightWhenTheMembersChangeUnderIt) {
    const ArtId top = s.doc.layer(s.front)->group;
    ArtHandle next;
    ASSERT_EQ(host.getArtSibling(h(s.group), &next), 0);
    ASSERT_EQ(next, h(s.c));
    // New art in front of everything moves the others one place on; the walk must notice.
    Art box;
    box.type = ArtType::Path;
    // Index 0 puts the new path before s.group, giving members added, group, c. A sibling answer
    // must follow this new order, not an earlier position of s.c.
    const ArtId added = s.doc.addArt(top, box, 0);
    ASSERT_EQ(host.getArtSibling(h(s.c), &next), 0);
    EXPECT_FALSE(next.valid()) << "still the last member";
    ASSERT_EQ(host.getArtSibling(h(added), &next), 0);
    EXPECT_EQ(next, h(s.group));
    ASSERT_EQ(host.getArtSibling(h(s.group), &next), 0);
    EXPECT_EQ(next, h(s.c));
    // A walk through a long list visits every member once, in order.
    for (int k = 0; k < 2000; ++k)
        s.doc.addArt(top, box);
    // The same handle is passed as both input and output of each step. walked starts at 1 for
    // `added` and counts each further valid handle; the call past the last member returns the
    // invalid handle, which ends the loop.
    ArtHandle at = h(added);
    int walked = 1;
    while (at.valid()) {
        ASSERT_EQ(host.getArtSibling(at, &at), 0);
        walked += at.valid();
    }
    // 3 members plus 2000 appended make 2003, so every member must be visited exactly once.
    EXPECT_EQ(walked, static_cast<int>(s.doc.art(top)->members.size()));
}

TEST_F(Host, SelectionSetsHoldTheTopSelectedArtAndSelectedArtEverythingInside) {
    ASSERT_EQ(host.setArtUserAttr(h(s.group), ArtAttr::Selected, ArtAttr::Selected), 0);
    ASSERT_EQ(host.setArtUserAttr(h(s.raster), ArtAttr::Selected, ArtAttr::Selected), 0);
    // The array holds the raster, then the selected group followed by its members a and b. Art
    // inside a selected group counts as selected.
    EXPECT_EQ(selectedArt(), (std::vector<ArtHandle>{h(s.raster), h(s.group), h(s.a), h(s.b)}));

    ArtSetHandle set;
    ASSERT_EQ(host.newArtSet(&set), 0);
    ASSERT_EQ(host.selectedArtSet(set), 0);
    int32_t count = 0;
    ASSERT_EQ(host.countArtSet(set, &count), 0);
    ASSERT_EQ(count, 2);
    ArtHandle first;
    ASSERT_EQ(host.indexArtSet(set, 0, &first), 0);
    EXPECT_EQ(first, h(s.raster));
    // The set holds only the two top selected arts, so index 2 is out of range.
    EXPECT_EQ(host.indexArtSet(set, 2, &first), kBadArgumentError);
    // Each set stays open until it is disposed; after disposal its handle is stale and counting it
    // fails.
    EXPECT_EQ(host.openArtSets(), 1);
    ASSERT_EQ(host.disposeArtSet(set), 0);
    EXPECT_EQ(host.openArtSets(), 0);
    EXPECT_EQ(host.countArtSet(set, &count), kBadHandleError);
    // Zero because the helper freed its array.
    EXPECT_EQ(host.openArtArrays(), 0);
}

TEST_F(Host, NothingSelectedGivesAnEmptyArray) {
    // A non-null value, so the test shows the host writes null for an empty selection; freeing
    // that null still succeeds.
    ArtHandle* arts = reinterpret_cast<ArtHandle*>(1);
    int32_t count = -1;
    ASSERT_EQ(host.getSelectedArt(&arts, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(arts, nullptr);
    EXPECT_EQ(host.freeArtArray(arts), 0);
}

// setArtUserAttr takes a mask and the new bits. getArtUserAttr returns only the bits inside its
// mask: Locked and Selected are set, and the mask Locked|Hidden reads back Locked.
TEST_F(Host, AttributesAreReadThroughTheMask) {
    host.setArtUserAttr(h(s.a), ArtAttr::Locked | ArtAttr::Selected,
                        ArtAttr::Locked | ArtAttr::Selected);
    int32_t attr = -1;
    ASSERT_EQ(host.getArtUserAttr(h(s.a), ArtAttr::Locked | ArtAttr::Hidden, &attr), 0);
    EXPECT_EQ(attr, ArtAttr::Locked);
    // Mask Selected with value 0 clears only Selected, so Locked stays.
    ASSERT_EQ(host.setArtUserAttr(h(s.a), ArtAttr::Selected, 0), 0);
    ASSERT_EQ(host.getArtUserAttr(h(s.a), 7, &attr), 0);
    EXPECT_EQ(attr, ArtAttr::Locked);
}

// Marks s.group, s.a (inside s.group), s.c and s.raster selected directly on the document.
TEST_F(Host, DeselectingALayerClearsItsWholeTree) {
    for (ArtId id : {s.group, s.a, s.c, s.raster})
        s.doc.art(id)->selected = true;
    LayerHandle front;
    host.getNthLayer(1, &front);
    ASSERT_EQ(host.deselectArtOnLayer(front), 0);
    // The whole front tree is cleared, including s.a nested in s.group; the raster keeps its
    // selection.
    EXPECT_EQ(selectedArt(), (std::vector<ArtHandle>{h(s.raster)}));
}

TEST_F(Host, BuildsTheHelperRectangleAboveAnArt) {
    ArtHandle path;
    ASSERT_EQ(host.newPathArt(PaintOrder::Above, h(s.a), &path), 0);
    // Above s.a puts the new path directly after s.a among the group's members, before s.b.
    EXPECT_EQ(s.doc.art(s.group)->members, (std::vector<ArtId>{s.a, EaselHost::idOf(path), s.b}));
    // Four corners of a 9 by 9 square, each with its two handles on the anchor point itself.
    const PathSegment seg[4] = {{{0, 0}, {0, 0}, {0, 0}, true},
                                {{9, 0}, {9, 0}, {9, 0}, true},
                                {{9, 9}, {9, 9}, {9, 9}, true},
                                {{0, 9}, {0, 9}, {0, 9}, true}};
    ASSERT_EQ(host.setPathSegments(path, 0, 4, seg), 0);
    ASSERT_EQ(host.setPathClosed(path, true), 0);
    PathStyle style;
    style.fill.kind = ColorKind::None;
    style.stroke.kind = ColorKind::None;
    style.resolution = 800;
    ASSERT_EQ(host.setPathStyle(path, style), 0);
    const Art* a = s.doc.art(EaselHost::idOf(path));
    ASSERT_EQ(a->anchors.size(), 4u);
    EXPECT_EQ(a->anchors[2].p, QPointF(9, 9));
    EXPECT_TRUE(a->closed);
    EXPECT_FALSE(a->style.fillPaint);
    EXPECT_EQ(a->style.resolution, 800);
    // Segments can be overwritten and appended, but not with a gap.
    EXPECT_EQ(host.setPathSegments(path, 5, 1, seg), kBadArgumentError);
    ASSERT_EQ(host.setPathSegments(path, 3, 2, seg), 0);
    EXPECT_EQ(a->anchors.size(), 5u);
    // A layer's top group has no place to be above of.
    ArtHandle top, none;
    LayerHandle front;
    host.getNthLayer(1, &front);
    host.getFirstArtOfLayer(front, &top);
    // The layer's top group is nobody's member, so there is no place above it; disposing it is
    // refused with kStateError.
    EXPECT_EQ(host.newPathArt(PaintOrder::Above, top, &none), kBadArgumentError);
    EXPECT_EQ(host.disposeArt(top), kStateError);
}

// A default handle and an unknown id both give kBadHandleError, and a vertex handle that was never
// issued does too.
TEST_F(Host, StaleAndWrongHandlesFailWithoutHarm) {
    ArtType type;
    Rect r;
    EXPECT_EQ(host.getArtType(ArtHandle{}, &type), kBadHandleError);
    EXPECT_EQ(host.getArtType(ArtHandle{999999}, &type), kBadHandleError);
    EXPECT_EQ(host.getArtBounds(ArtHandle{999999}, &r), kBadHandleError);
    bool clipped = false;
    // A real handle of the wrong kind gives kWrongKindError instead.
    EXPECT_EQ(host.getGroupClipped(h(s.a), &clipped), kWrongKindError);
    RasterRecord record;
    EXPECT_EQ(host.getRasterRecord(h(s.placed), &record), kWrongKindError);
    EXPECT_EQ(host.releaseEnvelope(h(s.a)), kWrongKindError);
    // A pointer the host never handed out is refused, not freed.
    EXPECT_EQ(host.freeArtArray(reinterpret_cast<ArtHandle*>(&r)), kBadArgumentError);
    EXPECT_EQ(host.releaseMeshVertex(MeshVertexHandle{77}), kBadHandleError);
    // Without a document, kNoDocumentError is returned even for a handle that was valid before.
    host.setDocument(nullptr);
    int32_t n;
    EXPECT_EQ(host.countLayers(&n), kNoDocumentError);
    EXPECT_EQ(host.getArtType(h(s.a), &type), kNoDocumentError);
}

// The sample's raster has 1 bit per pixel, and its only artboard is index 0, with right edge 300;
// index 1 is out of range.
TEST_F(Host, ReportsTypesRastersAndArtboards) {
    ArtType type;
    host.getArtType(h(s.placed), &type);
    EXPECT_EQ(type, ArtType::Placed);
    RasterRecord record;
    ASSERT_EQ(host.getRasterRecord(h(s.raster), &record), 0);
    EXPECT_EQ(record.bitsPerPixel, 1);
    int32_t index = -1;
    ASSERT_EQ(host.getActiveArtboardIndex(&index), 0);
    EXPECT_EQ(index, 0);
    Rect r;
    ASSERT_EQ(host.getArtboardBounds(0, &r), 0);
    EXPECT_EQ(r.x1, 300);
    EXPECT_EQ(host.getArtboardBounds(1, &r), kBadArgumentError);
    // With no artboards left, there is no active index to report.
    s.doc.artboards().clear();
    EXPECT_EQ(host.getActiveArtboardIndex(&index), kNotFoundError);
}

// With nothing selected, selectedArt is 0 and the document-open condition is set.
TEST_F(Host, UpdateFlagsDescribeTheSelection) {
    UpdateFlags f;
    ASSERT_EQ(host.getUpdateFlags(&f), 0);
    EXPECT_EQ(f.selectedArt, 0);
    EXPECT_EQ(f.conditions & kConditionDocumentOpen, kConditionDocumentOpen);
    // Each ArtType value is a bit index: the sample holds a raster, so bit Raster is set in
    // inArtwork.
    EXPECT_NE(f.inArtwork & (1 << static_cast<int>(ArtType::Raster)), 0);

    // A locked selected path sets the Path bit but keeps the selection from being editable.
    s.doc.art(s.a)->selected = true;
    s.doc.art(s.a)->locked = true;
    host.getUpdateFlags(&f);
    EXPECT_EQ(f.selectedArt, 1 << static_cast<int>(ArtType::Path));
    EXPECT_EQ(f.conditions & kConditionSelectionEditable, 0);
    s.doc.art(s.a)->locked = false;
    host.getUpdateFlags(&f);
    EXPECT_NE(f.conditions & kConditionSelectionEditable, 0);
    // Editability also needs the art's layer to be editable, since s.a lies on the front layer.
    s.doc.layer(s.front)->editable = false;
    host.getUpdateFlags(&f);
    EXPECT_EQ(f.conditions & kConditionSelectionEditable, 0);
}

// An item is added into an existing group by name. addMenuGroupAsSubmenu makes a named group hung
// under a parent item, which later items can join.
TEST_F(Host, MenusRecordItemsGroupsAndEnabledState) {
    QSignalSpy changed(&host, &EaselHost::menusChanged);
    MenuItemHandle parent, item;
    MenuGroupHandle group;
    ASSERT_EQ(host.addMenuItem("Objects Paths", "Tessaly", 0, &parent), 0);
    ASSERT_EQ(host.addMenuGroupAsSubmenu("com.plinth.Tessaly", 0, parent, &group), 0);
    ASSERT_EQ(
        host.addMenuItem("com.plinth.Tessaly", "Make From Selection...", kMenuWantsUpdate, &item),
        0);
    EXPECT_EQ(host.addMenuItem("No Such Group", "x", 0, &item), kNotFoundError);
    // A group name can be registered only once.
    EXPECT_EQ(host.addMenuGroupAsSubmenu("com.plinth.Tessaly", 0, parent, &group), kStateError);
    ASSERT_EQ(host.menuItems().size(), 2u);
    EXPECT_EQ(host.menuGroups().back().parent, parent);
    ASSERT_EQ(host.disableMenuItem(item), 0);
    EXPECT_FALSE(host.menuItem(item)->enabled);
    ASSERT_EQ(host.enableMenuItem(item), 0);
    EXPECT_TRUE(host.menuItem(item)->enabled);
    // Five emissions: two items, one group, one disable and one enable; the two refused calls emit
    // nothing.
    EXPECT_EQ(changed.count(), 5);
}

// Each redrawDocument emits redrawRequested once and also raises redrawCount, so both read 2.
TEST_F(Host, RedrawIsANotificationThatCanBeCounted) {
    QSignalSpy redraws(&host, &EaselHost::redrawRequested);
    host.redrawDocument();
    host.redrawDocument();
    EXPECT_EQ(redraws.count(), 2);
    EXPECT_EQ(host.redrawCount(), 2);
}

// alert passes icon, caption and text to the handler as given, line breaks and non-ASCII text
// included; Critical reaches it as 0. serviceRepaints calls the repaint handler once.
TEST_F(Host, AlertsAndRepaintsGoToTheirHandlers) {
    std::vector<QString> alerts;
    host.setAlertHandler([&](AlertIcon icon, const QString& caption, const QString& text) {
        alerts.push_back(QString("%1|%2|%3").arg(int(icon)).arg(caption, text));
    });
    int repaints = 0;
    host.setRepaintHandler([&] { ++repaints; });
    ASSERT_EQ(host.alert(AlertIcon::Critical, "Tessaly Plugin", "Fatal Error\n\nÜ"), 0);
    ASSERT_EQ(host.serviceRepaints(), 0);
    EXPECT_EQ(alerts,
              (std::vector<QString>{QString::fromUtf8("0|Tessaly Plugin|Fatal Error\n\nÜ")}));
    EXPECT_EQ(repaints, 1);
    int32_t major = 0;
    host.getAppMajorVersion(&major);
    EXPECT_EQ(major, 25);
}

// The plug-in's grid rebuild, as it drives the host: reduce to one patch, then halve
// recursively, 2^4 columns and 2^3 rows.
int split(EaselHost& host, ArtHandle mesh, bool u, double lo, double hi, int n) {
    // lo and hi are positions in grid-line units: with one patch, 0 and 1 are its edges. k is the
    // new line's index, so k-1 to k is the left half. Lines added there push the right half up by
    // c1, hence k+c1. Returns the lines inserted, 2^n-1: n=4 gives 15, making 16 columns.
    if (n <= 0)
        return 0;
    int32_t k = -1;
    // Inserting at the midpoint splits one column (or row) exactly in two, keeping all patches the
    // same size.
    const Error e = u ? host.insertMeshU(mesh, (lo + hi) * 0.5, &k)
                      : host.insertMeshV(mesh, (lo + hi) * 0.5, &k);
    EXPECT_EQ(e, 0);
    const int c1 = split(host, mesh, u, k - 1, k, n - 1);
    const int c2 = split(host, mesh, u, k + c1, k + c1 + 1, n - 1);
    return c1 + c2 + 1;
}

// Reduces the mesh to a single patch, then rebuilds 2^nu columns and 2^nv rows.
void setGrid(EaselHost& host, ArtHandle mesh, int nu, int nv) {
    int32_t I = 0, J = 0;
    // Caps the rounds so that a mesh which stops shrinking cannot loop forever.
    for (int guard = 0; guard < 1000; ++guard) {
        host.getMeshSize(mesh, &I, &J);
        if (I == 1 && J == 1)
            break;
        host.deleteMeshGridLines(mesh, I > 1 ? 1 : 0.5, J > 1 ? 1 : 0.5);
    }
    split(host, mesh, true, 0, 1, nu);
    split(host, mesh, false, 0, 1, nv);
}

TEST_F(Host, TheEnvelopeGridRebuildGives16By8PatchesOfTheSameShape) {
    s.doc.art(s.group)->selected = true;
    ArtHandle env, mesh;
    // The envelope's object is a mesh, and its contents are the selected group itself, not a copy
    // with a new id.
    ASSERT_EQ(host.makeEnvelopeFromSelection(0xFFFF, 100, &env), 0);
    ASSERT_EQ(host.getEnvelopeObject(env, &mesh), 0);
    ArtType type;
    host.getArtType(mesh, &type);
    ASSERT_EQ(type, ArtType::Mesh);
    ArtHandle contents;
    ASSERT_EQ(host.getEnvelopeContents(env, &contents), 0);
    EXPECT_EQ(contents, h(s.group));

    // The second round starts from 16 by 8, so it checks that reducing and rebuilding give the
    // same size again.
    for (int round = 0; round < 2; ++round) {
        setGrid(host, mesh, 4, 3);
        int32_t I = 0, J = 0;
        host.getMeshSize(mesh, &I, &J);
        ASSERT_EQ(I, 16);
        ASSERT_EQ(J, 8);
    }
    // The group spans (0,0)-(30,10): vertex (i, j) of the regular grid.
    for (int j = 0; j <= 8; ++j) {
        for (int i = 0; i <= 16; ++i) {
            MeshVertexHandle v;
            ASSERT_EQ(host.getMeshVertex(mesh, i, j, &v), 0);
            plugin::Point p;
            host.getMeshVertexPoint(v, &p);
            EXPECT_POINT_NEAR(p, (plugin::Point{30.0 * i / 16, 10.0 * j / 8}), 1e-9);
            int32_t t = 0;
            host.findMeshVertexTangent(v, 0, 0, &t);
            // The right-hand column, i=16, has no next column, so the lookup answers with a
            // negative index.
            if (i < 16) {
                plugin::Point end;
                ASSERT_EQ(host.getMeshVertexTangentEnd(v, t, &end), 0);
                EXPECT_POINT_NEAR(end, (plugin::Point{30.0 * (i + 1.0 / 3) / 16, p.y}), 1e-9);
            } else {
                EXPECT_LT(t, 0);
            }
            // Every vertex handle is released, so none stay open at the end.
            host.releaseMeshVertex(v);
        }
    }
    EXPECT_EQ(host.openMeshVertices(), 0);
}

// Setting a vertex's point and tangent end writes straight into the mesh art. Any grid change
// makes existing vertex handles stale.
TEST_F(Host, VertexHandlesMoveTheirVertexAndGoStaleWhenTheGridChanges) {
    s.doc.art(s.c)->selected = true;
    ArtHandle env, mesh;
    host.makeEnvelopeFromSelection(0, 100, &env);
    host.getEnvelopeObject(env, &mesh);
    MeshVertexHandle v;
    ASSERT_EQ(host.getMeshVertex(mesh, 1, 0, &v), 0);
    int32_t t = 0;
    ASSERT_EQ(host.findMeshVertexTangent(v, 0, 1, &t), 0);
    ASSERT_GE(t, 0);
    ASSERT_EQ(host.setMeshVertexPoint(v, {50, 50}), 0);
    ASSERT_EQ(host.setMeshVertexTangentEnd(v, t, {40, 50}), 0);
    int32_t missing = 0;
    ASSERT_EQ(host.findMeshVertexTangent(v, 0, 0, &missing), 0);
    EXPECT_LT(missing, 0);
    // With no tangent in that direction, setting tangent 0 is refused.
    EXPECT_EQ(host.setMeshVertexTangentEnd(v, 0, {1, 1}), kBadArgumentError);
    const Mesh& m = s.doc.art(EaselHost::idOf(mesh))->mesh;
    EXPECT_EQ(m.vertex(1, 0).p, QPointF(50, 50));
    // The tangent set on vertex (1,0) is the end handle of the side from column 0 to column 1.
    EXPECT_EQ(m.sideU(0, 0).p2, QPointF(40, 50));

    int32_t k = 0;
    // Inserting a line changes the grid, so v is now stale, although releasing it still succeeds.
    ASSERT_EQ(host.insertMeshU(mesh, 0.5, &k), 0);
    plugin::Point p;
    EXPECT_EQ(host.getMeshVertexPoint(v, &p), kBadHandleError);
    EXPECT_EQ(host.releaseMeshVertex(v), 0);
    // Index 3 lies past the last vertex column after the insert.
    EXPECT_EQ(host.getMeshVertex(mesh, 3, 0, &v), kBadArgumentError);
}

}  // namespace
}  // namespace easel
