/*
 * Tests for the document model, in three groups: undo and redo, envelopes, and bounds. Each test
 * builds a fresh fixture `Sample`. Most attach an `EaselHost` to it with `setDocument` so that
 * changes go through the host's calls, made between `beginCommand` and `endCommand`. Results are
 * checked by comparing `DocumentState` snapshots or by reading arts back through `s.doc.art`.
 */
#include "document.h"

#include <gtest/gtest.h>

#include <functional>

#include "case_name.h"
#include "easel_host.h"
#include "fixture.h"
#include "near.h"

namespace easel {
namespace {

using namespace plugin::host;
using fixture::Sample;

// --- Undo ----------------------------------------------------------------------------------

struct Change {
    // Printed by `PrintTo` and handed to `caseName` so that each parameterised case has a readable
    // label.
    const char* name;
    // Makes one kind of change through the host, as the plug-in would; returns false when the
    // host refused it (which would make the test meaningless).
    std::function<bool(EaselHost&, Sample&)> make;
};

// Host calls take handles while the fixture holds model ids; every host call below converts its id
// through here.
ArtHandle h(ArtId id) {
    return EaselHost::handleOf(id);
}

// Each entry is run by both parameterised tests below: once undone inside its open command, and
// once undone and redone as a finished step.
const Change kChanges[] = {
    {"selection",
     [](EaselHost& host, Sample& s) {
         return host.setArtUserAttr(h(s.a), ArtAttr::Selected, ArtAttr::Selected) == 0 &&
                host.setArtUserAttr(h(s.c), ArtAttr::Selected, ArtAttr::Selected) == 0;
     }},
    {"deselect_layer",
     [](EaselHost& host, Sample&) {
         LayerHandle l;
         // If `getNthLayer` fails, the short-circuit skips the deselect and returns false, so the
         // test stops instead of passing on an unchanged document.
         return host.getNthLayer(1, &l) == 0 && host.deselectArtOnLayer(l) == 0;
     }},
    {"locked_and_hidden",
     [](EaselHost& host, Sample& s) {
         return host.setArtUserAttr(h(s.b), ArtAttr::Locked | ArtAttr::Hidden,
                                    ArtAttr::Locked | ArtAttr::Hidden) == 0;
     }},
    {"new_path_with_segments_style_and_name",
     [](EaselHost& host, Sample& s) {
         ArtHandle p;
         PathSegment seg[2] = {{{1, 1}, {1, 1}, {1, 1}, true}, {{5, 5}, {5, 5}, {5, 5}, true}};
         PathStyle style;
         style.fill.kind = ColorKind::None;
         return host.newPathArt(PaintOrder::Above, h(s.a), &p) == 0 &&
                host.setPathSegments(p, 0, 2, seg) == 0 && host.setPathClosed(p, true) == 0 &&
                host.setPathStyle(p, style) == 0 && host.setArtName(p, "helper") == 0;
     }},
    {"dispose",
     [](EaselHost& host, Sample& s) {
         return host.disposeArt(h(s.group)) == 0 && host.disposeArt(h(s.raster)) == 0;
     }},
    {"rename", [](EaselHost& host, Sample& s) { return host.setArtName(h(s.c), "renamed") == 0; }},
    {"envelope_named_and_bent",
     [](EaselHost& host, Sample& s) {
         // Selected directly in the model, because `makeEnvelopeFromSelection` wraps whatever is
         // selected.
         s.doc.art(s.a)->selected = true;
         s.doc.art(s.c)->selected = true;
         ArtHandle env, mesh;
         int32_t k = 0;
         MeshVertexHandle v;
         // The chain only goes on while each call returns 0: make the envelope, name it, fetch its
         // mesh, add a column at 0.5, then move vertex (1, 1) and release the vertex handle.
         return host.makeEnvelopeFromSelection(0xFFFF, 100, &env) == 0 &&
                host.setArtName(env, "Tessaly") == 0 && host.getEnvelopeObject(env, &mesh) == 0 &&
                host.insertMeshU(mesh, 0.5, &k) == 0 && host.getMeshVertex(mesh, 1, 1, &v) == 0 &&
                host.setMeshVertexPoint(v, {7, 7}) == 0 && host.releaseMeshVertex(v) == 0;
     }},
    {"envelope_released_and_mesh_disposed",
     [](EaselHost& host, Sample& s) {
         s.doc.art(s.group)->selected = true;
         ArtHandle env, mesh;
         return host.makeEnvelopeFromSelection(0xFFFF, 100, &env) == 0 &&
                host.getEnvelopeObject(env, &mesh) == 0 && host.releaseEnvelope(env) == 0 &&
                host.disposeArt(mesh) == 0;
     }},
};

void PrintTo(const Change& c, std::ostream* os) {
    *os << c.name;
}

class UndoChanges : public ::testing::TestWithParam<Change> {};

TEST_P(UndoChanges, PutsTheDocumentBackAsTheCommandFoundIt) {
    Sample s;
    EaselHost host;
    host.setDocument(&s.doc);
    // Selected before `beginCommand`, so the selection is part of the state that undo must
    // restore.
    s.doc.art(s.b)->selected = true;  // a selection that the command may change
    s.doc.beginCommand();
    const DocumentState before = s.doc.state();
    ASSERT_TRUE(GetParam().make(host, s));
    // Guards against a change that altered nothing, which would make the equality check below
    // trivially true.
    ASSERT_NE(s.doc.state(), before) << "the change changed nothing";
    // The host refuses both calls outside a command (see the last Undo test), so they must come
    // before `endCommand`.
    ASSERT_EQ(host.setUndoSilent(true), 0);
    ASSERT_EQ(host.undoChanges(), 0);
    EXPECT_EQ(s.doc.state(), before);
    s.doc.endCommand();
    // `undoChanges` brought the state back to its starting point, so closing the command must
    // leave nothing to undo.
    EXPECT_FALSE(s.doc.canUndo()) << "a command that changed nothing in the end is no step";
}

TEST_P(UndoChanges, AFinishedCommandIsOneStepOfUndoAndRedo) {
    Sample s;
    EaselHost host;
    host.setDocument(&s.doc);
    s.doc.art(s.b)->selected = true;
    const DocumentState before = s.doc.state();
    s.doc.beginCommand();
    ASSERT_TRUE(GetParam().make(host, s));
    s.doc.endCommand();
    const DocumentState after = s.doc.state();
    ASSERT_TRUE(s.doc.undo());
    EXPECT_EQ(s.doc.state(), before);
    // The `Sample` starts with no history, so the one command is the only step.
    EXPECT_FALSE(s.doc.canUndo());
    ASSERT_TRUE(s.doc.redo());
    EXPECT_EQ(s.doc.state(), after);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UndoChanges, ::testing::ValuesIn(kChanges),
                         tessaly::test::caseName);

// While `a` is disposed its handle fails with `kBadHandleError`. `undoChanges` revives it and
// makes the handle of the newly made path stale.
TEST(Undo, HandlesOfRemovedArtComeBackAndThoseOfNewArtGoStale) {
    Sample s;
    EaselHost host;
    host.setDocument(&s.doc);
    s.doc.beginCommand();
    ArtHandle made;
    ASSERT_EQ(host.newPathArt(PaintOrder::Above, h(s.c), &made), 0);
    ASSERT_EQ(host.disposeArt(h(s.a)), 0);
    ArtType type;
    EXPECT_EQ(host.getArtType(h(s.a), &type), kBadHandleError);
    ASSERT_EQ(host.undoChanges(), 0);
    EXPECT_EQ(host.getArtType(h(s.a), &type), 0);
    EXPECT_EQ(host.getArtType(made, &type), kBadHandleError);
    // New art after the undo never takes the old handle's place.
    ArtHandle again;
    ASSERT_EQ(host.newPathArt(PaintOrder::Above, h(s.c), &again), 0);
    EXPECT_NE(again, made);
    EXPECT_EQ(host.getArtType(made, &type), kBadHandleError);
    s.doc.endCommand();
}

// A silent command adds its changes to the previous step instead of making its own, so a single
// undo takes back both names.
TEST(Undo, ASilentCommandMakesNoStepOfItsOwn) {
    Sample s;
    EaselHost host;
    host.setDocument(&s.doc);
    const DocumentState original = s.doc.state();
    s.doc.beginCommand();
    host.setArtName(h(s.a), "first");
    s.doc.endCommand();
    s.doc.beginCommand();
    ASSERT_EQ(host.setUndoSilent(true), 0);
    host.setArtName(h(s.b), "second");
    s.doc.endCommand();
    EXPECT_EQ(s.doc.art(s.b)->name, "second");
    // One step, which takes both back.
    ASSERT_TRUE(s.doc.undo());
    EXPECT_EQ(s.doc.state(), original);
    EXPECT_FALSE(s.doc.canUndo());
}

// The empty silent command leaves no step, so `canUndo` is true only if silence ended with that
// command and the rename became a step.
TEST(Undo, SilentModeEndsWithItsCommand) {
    Sample s;
    EaselHost host;
    host.setDocument(&s.doc);
    s.doc.beginCommand();
    host.setUndoSilent(true);
    s.doc.endCommand();
    s.doc.beginCommand();
    host.setArtName(h(s.a), "kept");
    s.doc.endCommand();
    EXPECT_TRUE(s.doc.canUndo());
}

// Undo leaves a redo; a new command that changes something clears it.
TEST(Undo, ANewCommandDropsWhatCouldBeRedone) {
    Sample s;
    s.doc.beginCommand();
    s.doc.art(s.a)->name = "one";
    s.doc.endCommand();
    s.doc.undo();
    ASSERT_TRUE(s.doc.canRedo());
    s.doc.beginCommand();
    s.doc.art(s.a)->name = "two";
    s.doc.endCommand();
    EXPECT_FALSE(s.doc.canRedo());
}

TEST(Undo, OutsideACommandUndoChangesAndSilentAreRefused) {
    Sample s;
    EaselHost host;
    host.setDocument(&s.doc);
    // `kStateError` is returned because no command is open.
    EXPECT_EQ(host.undoChanges(), kStateError);
    EXPECT_EQ(host.setUndoSilent(true), kStateError);
}

// --- Envelopes -----------------------------------------------------------------------------

TEST(Envelope, WrapsTheSelectionInPlaceOfItsFrontmostArt) {
    // `c` is loose in the layer's top group and lies in front of the group that holds `a`. The
    // envelope takes `c`'s place, and the group keeps only `b`.
    Sample s;
    s.doc.art(s.a)->selected = true;  // inside the group
    s.doc.art(s.c)->selected = true;  // loose, in front of the group
    ArtId env = kNoArt;
    ASSERT_EQ(s.doc.makeEnvelope(0xFFFF, 100, &env), 0);

    const Art* e = s.doc.art(env);
    const ArtId top = s.doc.layer(s.front)->group;
    EXPECT_EQ(e->parent, top);
    EXPECT_EQ(s.doc.art(top)->members, (std::vector<ArtId>{s.group, env}));
    EXPECT_EQ(s.doc.art(s.group)->members, (std::vector<ArtId>{s.b}));
    // Two selected arts become a group, in document order.
    const Art* contents = s.doc.art(e->contents);
    ASSERT_EQ(contents->type, ArtType::Group);
    EXPECT_EQ(contents->members, (std::vector<ArtId>{s.a, s.c}));
    EXPECT_FALSE(s.doc.art(s.a)->selected);
    EXPECT_EQ(s.doc.selection(), (std::vector<ArtId>{env}));

    // One patch on the contents' bounds (0,0)-(10,45), straight handles.
    const Mesh& m = s.doc.art(e->meshArt)->mesh;
    // A fresh envelope has a one-patch mesh whose handles lie a third of the way along each side:
    // width 10 / 3 = 3.33 across and height 45 / 3 = 15 down.
    ASSERT_EQ(m.columns(), 1);
    ASSERT_EQ(m.rows(), 1);
    EXPECT_QPOINT_NEAR(m.vertex(0, 0).p, QPointF(0, 0), 1e-12);
    EXPECT_QPOINT_NEAR(m.vertex(1, 1).p, QPointF(10, 45), 1e-12);
    EXPECT_QPOINT_NEAR(m.vertex(0, 0).tangent[0], QPointF(10.0 / 3, 0), 1e-12);
    EXPECT_QPOINT_NEAR(m.vertex(0, 0).tangent[2], QPointF(0, 15), 1e-12);
    // Walking the layer does not enter the envelope.
    int seen = 0;
    // `a` and `c` now sit only inside the envelope's contents, so a count of 0 shows `walk` does
    // not enter the envelope.
    s.doc.walk([&](const Art& a) {
        seen += a.id == s.a || a.id == s.c;
        return true;
    });
    EXPECT_EQ(seen, 0);
}

TEST(Envelope, ASingleSelectedArtIsTheContentsItself) {
    Sample s;
    s.doc.art(s.group)->selected = true;
    ArtId env = kNoArt;
    ASSERT_EQ(s.doc.makeEnvelope(0, 100, &env), 0);
    EXPECT_EQ(s.doc.art(env)->contents, s.group);
}

TEST(Envelope, NothingSelectedIsRefused) {
    Sample s;
    ArtId env = kNoArt;
    // On refusal the output id is left at `kNoArt`.
    EXPECT_EQ(s.doc.makeEnvelope(0, 100, &env), kNoSelectionError);
    EXPECT_EQ(env, kNoArt);
}

TEST(Envelope, ReleasePutsTheContentsBackWithTheMeshAboveThem) {
    Sample s;
    s.doc.art(s.group)->selected = true;
    ArtId env = kNoArt;
    ASSERT_EQ(s.doc.makeEnvelope(0, 100, &env), 0);
    const ArtId mesh = s.doc.art(env)->meshArt;
    ASSERT_EQ(s.doc.releaseEnvelope(env), 0);
    EXPECT_EQ(s.doc.art(env), nullptr);
    // The envelope is gone, the group is back at its old place, and the mesh follows it as loose
    // art before `c`.
    EXPECT_EQ(s.doc.art(s.doc.layer(s.front)->group)->members,
              (std::vector<ArtId>{s.group, mesh, s.c}));
    EXPECT_EQ(s.doc.art(s.group)->members, (std::vector<ArtId>{s.a, s.b}));
    // After release the mesh is ordinary art and can be disposed.
    EXPECT_EQ(s.doc.dispose(mesh), 0);
}

TEST(Envelope, ItsPartsCannotBeDisposedWhileItLives) {
    Sample s;
    s.doc.art(s.group)->selected = true;
    ArtId env = kNoArt;
    ASSERT_EQ(s.doc.makeEnvelope(0, 100, &env), 0);
    // While the envelope exists, both its mesh and its contents refuse disposal with
    // `kStateError`.
    EXPECT_EQ(s.doc.dispose(s.doc.art(env)->meshArt), kStateError);
    EXPECT_EQ(s.doc.dispose(s.group), kStateError);
    // Disposing the envelope takes its parts with it.
    EXPECT_EQ(s.doc.dispose(env), 0);
    // `a` was a member of the group that formed the contents, so it goes with the envelope.
    EXPECT_EQ(s.doc.art(s.a), nullptr);
}

// --- Bounds --------------------------------------------------------------------------------

TEST(Bounds, CoverCurvesImagesAndVisibleMembers) {
    Sample s;
    // A curve bulging above its end points.
    Art arc;
    arc.type = ArtType::Path;
    arc.anchors = {Anchor{{0, 0}, {0, 0}, {0, 8}, true}, Anchor{{10, 0}, {10, 8}, {10, 0}, true}};
    const ArtId curve = s.doc.addArt(s.group, arc);
    Rect r = s.doc.bounds(curve);
    EXPECT_NEAR(r.y1, 6, 1e-12);
    EXPECT_NEAR(r.x1, 10, 1e-12);

    // Pictures map their frame; the raster's 8 x 8 frame hangs down from (100, 100).
    r = s.doc.bounds(s.raster);
    EXPECT_POINT_NEAR((plugin::Point{r.x0, r.y0}), (plugin::Point{100, 92}), 1e-12);
    EXPECT_POINT_NEAR((plugin::Point{r.x1, r.y1}), (plugin::Point{108, 100}), 1e-12);

    // Hidden members do not count; the group spans a, b and the curve.
    s.doc.art(s.b)->hidden = true;
    r = s.doc.bounds(s.group);
    EXPECT_NEAR(r.x1, 10, 1e-12);
    // A group with no members sets the `empty` flag and gives an all-zero rectangle.
    bool empty = false;
    Art g;
    g.type = ArtType::Group;
    r = s.doc.bounds(s.doc.addArt(s.group, g), &empty);
    EXPECT_TRUE(empty);
    EXPECT_EQ(r.x0, 0);
    EXPECT_EQ(r.x1, 0);
}

}  // namespace
}  // namespace easel
