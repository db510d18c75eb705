// Every host failure of the envelope job and of the artwork gathering reaches the user with
// its own text and the host's code, and leaves the document as it was before the command.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "document.h"
#include "easel_fixture.h"
#include "easel_host.h"
#include "fault_injecting_host.h"
#include "gathering.h"
#include "label_job.h"

namespace plugin {
namespace {

using easel::Art;
using easel::ArtId;
using easel::Document;
using easel::EaselHost;
using easel::FaultInjectingHost;
using easel::HostOp;

// The single code injected into every failing call, so each test can tell that an error carries
// the host's code and not one of its own.
constexpr host::Error kCode = fourCharCode('F', 'A', 'I', 'L');

Art square(double x, double y, double size, bool selected = false) {
    Art a = test::rectangleArt("", x, y, x + size, y + size);
    a.selected = selected;
    return a;
}

// One layer: a clipped group (clip path, two squares, one of them half outside the artboard)
// selected as a whole, a loose square inside the artboard and one far outside it. The artboard
// is (0, 0, 100, 100).
Document sampleDocument() {
    Document doc;
    // All art goes under the layer's top group.
    const ArtId top = doc.layer(doc.addLayer("Layer 1"))->group;
    Art group;
    group.type = host::ArtType::Group;
    group.clipped = true;
    group.selected = true;
    // Selected as a group, so the selection path envelopes the clip group with all its children.
    const ArtId g = doc.addArt(top, group);
    Art clip = square(0, 0, 80);
    clip.clipping = true;
    doc.addArt(g, clip);
    doc.addArt(g, square(10, 10, 20));
    // Spans x 90 to 120, so it crosses the artboard's right edge at 100.
    doc.addArt(g, square(90, 10, 30));
    doc.addArt(top, square(40, 60, 10));
    // Lies wholly outside the artboard, so gathering by artboard has to leave it out.
    doc.addArt(top, square(300, 300, 10));
    doc.addArtboard("Page", Rect{0, 0, 100, 100});
    // Index 0 is made active, because the artboard path reads the active artboard's index and
    // bounds.
    doc.setActiveArtboard(0);
    return doc;
}

// What the menu command does up to the preview, reverting on failure as its runner does.
std::optional<Exception> runJob(host::IHost& host, Document& doc, bool fromSelection) {
    doc.beginCommand();
    LabelJob job;
    try {
        if (!fromSelection) {
            // Only the artboard path first turns the active artboard's artwork into the selection;
            // the failure texts show this involves deselecting layers, walking groups and adding a
            // boundaries helper path.
            prepareArtboardSelection(host);
        }
        createEnvelope(host, job, fromSelection);
    } catch (const Exception& e) {
        revertJob(host, job);
        return e;
    }
    return std::nullopt;
}

// One host operation, the path that uses it, and the message a failure of that operation must
// produce. The same operation can appear in several rows because different calls of it report
// different messages.
struct FailureCase {
    HostOp op;
    bool fromSelection;
    const char* text;
};

class HostFailures : public ::testing::TestWithParam<FailureCase> {};

// Fails each call of the operation in turn (the fixture's call order is no concern of the
// test) and expects the text among the outcomes, always with the host's code and always with
// the document put back.
TEST_P(HostFailures, ReachTheUserAndLeaveTheDocumentAsItWas) {
    // A fault-free run comes first, to count how often the path calls the operation.
    const FailureCase& c = GetParam();
    int calls = 0;
    {
        Document doc = sampleDocument();
        EaselHost easel;
        easel.setDocument(&doc);
        FaultInjectingHost host(easel);
        // Without faults the job has to succeed, or the count is meaningless.
        ASSERT_FALSE(runJob(host, doc, c.fromSelection).has_value());
        calls = host.calls(c.op);
    }
    // Guards against a row that passes only because the operation is never reached.
    ASSERT_GT(calls, 0) << easel::hostOpName(c.op) << " is never called";

    std::set<std::string> texts;
    // Each run uses a fresh document and host and fails just the nth call. For example, five calls
    // of GetArtType give five runs, failing the first call, then the second, and so on.
    for (int nth = 1; nth <= calls; ++nth) {
        Document doc = sampleDocument();
        const easel::DocumentState before = doc.state();
        EaselHost easel;
        easel.setDocument(&doc);
        FaultInjectingHost host(easel);
        host.failCall(c.op, nth, kCode);
        const std::optional<Exception> error = runJob(host, doc, c.fromSelection);
        // Failures of some calls are tolerated by the job; they give no error, so nothing is
        // checked for them.
        if (!error) {
            continue;  // a call whose failure is ignored
        }
        texts.insert(error->message);
        // The code is checked only against this row's text. Other texts come from other calls of
        // the same operation and are checked in their own rows.
        if (error->message == c.text) {
            EXPECT_EQ(error->code, kCode) << c.text;
        }
        // Every failure that reaches the user, whatever its text, must leave the document exactly
        // as it was.
        EXPECT_TRUE(doc.state() == before) << "call " << nth << " failed: " << error->message;
    }
    // The text only has to appear among all the outcomes, so the order in which the calls are made
    // does not matter.
    EXPECT_TRUE(texts.count(c.text))
        << "\"" << c.text << "\" not reached by failing " << easel::hostOpName(c.op);
}

// Named values for the path flag, so each row reads as selection or artboard.
constexpr bool kSelection = true, kArtboard = false;

// GetActiveArtboardIndex and GetArtboardBounds each appear twice on the artboard path with
// different texts, because the artboard is read at two separate points.
INSTANTIATE_TEST_SUITE_P(
    EnvelopeAndGathering, HostFailures,
    ::testing::Values(
        FailureCase{HostOp::SetUndoSilent, kSelection, "Can't silent undo/redo buffer"},
        FailureCase{HostOp::MakeEnvelopeFromSelection, kSelection, "Can't create envelope"},
        FailureCase{HostOp::SetArtName, kSelection, "Can't rename envelope"},
        FailureCase{HostOp::GetEnvelopeObject, kSelection, "Can't get mesh from envelope"},
        FailureCase{HostOp::GetArtType, kSelection, "Can't get mesh type"},
        FailureCase{HostOp::GetEnvelopeContents, kSelection, "Can't get enveloped art handle"},
        FailureCase{HostOp::GetArtBounds, kSelection, "Can't get the size of enveloped art"},
        FailureCase{HostOp::GetArtUserAttr, kSelection,
                    "Can't get the attributes of the art element"},
        FailureCase{HostOp::GetArtType, kSelection, "Can't get the type of enveloped art"},
        FailureCase{HostOp::GetGroupClipped, kSelection,
                    "Can't get the clipping flag of the group"},
        FailureCase{HostOp::GetArtFirstChild, kSelection,
                    "Can't get the first element of the group"},
        FailureCase{HostOp::GetArtSibling, kSelection,
                    "Can't get the next art element of the group"},
        FailureCase{HostOp::GetActiveArtboardIndex, kArtboard, "Can't get the active artboard"},
        FailureCase{HostOp::GetArtboardBounds, kArtboard,
                    "Can't get the dimensions of the active artboard"},
        FailureCase{HostOp::GetActiveArtboardIndex, kArtboard, "Can't get the selected artboard"},
        FailureCase{HostOp::GetArtboardBounds, kArtboard,
                    "Can't get the selected artboard dimensions"},
        FailureCase{HostOp::CountLayers, kArtboard,
                    "Can't get the number of layers of the current document"},
        FailureCase{HostOp::GetNthLayer, kArtboard, "Can't get the layer of the current document"},
        FailureCase{HostOp::GetLayerVisible, kArtboard, "Can't check if the layer is visible"},
        FailureCase{HostOp::GetLayerEditable, kArtboard, "Can't check if the layer is editable"},
        FailureCase{HostOp::DeselectArtOnLayer, kArtboard,
                    "Can't remove artwork selection for layer"},
        FailureCase{HostOp::GetFirstArtOfLayer, kArtboard, "Can't get the layer group"},
        FailureCase{HostOp::SetArtUserAttr, kArtboard, "Can't reset the layer group selection"},
        FailureCase{HostOp::GetArtFirstChild, kArtboard, "Can't get the first art of layer"},
        FailureCase{HostOp::GetArtSibling, kArtboard,
                    "Can't get the next artwork element of the layer"},
        FailureCase{HostOp::GetArtUserAttr, kArtboard, "Can't get the artwork attributes"},
        FailureCase{HostOp::GetArtBounds, kArtboard, "Can't get the artwork dimensions"},
        FailureCase{HostOp::SetArtUserAttr, kArtboard, "Can't reset the artwork selection"},
        FailureCase{HostOp::GetArtType, kArtboard, "Can't get the artwork type"},
        FailureCase{HostOp::SetArtUserAttr, kArtboard, "Can't reset the group selection"},
        FailureCase{HostOp::GetArtFirstChild, kArtboard,
                    "Can't get the first artwork element of a group"},
        FailureCase{HostOp::GetArtSibling, kArtboard,
                    "Can't get the next artwork element of a group"},
        FailureCase{HostOp::SetArtUserAttr, kArtboard, "Can't set the artwork selection"},
        FailureCase{HostOp::NewArtSet, kArtboard, "Can't create art set"},
        FailureCase{HostOp::SelectedArtSet, kArtboard, "Can't get selected artwork"},
        FailureCase{HostOp::CountArtSet, kArtboard, "Can't get the number of selected elements"},
        FailureCase{HostOp::IndexArtSet, kArtboard, "Can't get layer artwork element"},
        FailureCase{HostOp::DisposeArtSet, kArtboard, "Can't delete artwork set"},
        FailureCase{HostOp::NewPathArt, kArtboard, "Can't create artwork boundaries helper object"},
        FailureCase{HostOp::SetPathSegments, kArtboard,
                    "Can't add segments to the artwork boundaries helper object"},
        FailureCase{HostOp::SetPathClosed, kArtboard,
                    "Can't make the artwork boundaries helper object closed"},
        FailureCase{HostOp::SetPathStyle, kArtboard,
                    "Can't configure the artwork boundaries helper object styles"},
        FailureCase{HostOp::SetArtUserAttr, kArtboard,
                    "Can't add the artwork boundaries helper object to selection"}),
    [](const ::testing::TestParamInfo<FailureCase>& row) {
        // The row index is prefixed because one operation names several rows; the operation name
        // alone would give duplicate test names.
        std::string name = std::to_string(row.index) + "_" + easel::hostOpName(row.param.op);
        return name;
    });

// After the envelope exists, failures during grid setup and layout must be swallowed rather than
// thrown.
TEST(HostFailures, IgnoredDuringTheLayout) {
    Document doc = sampleDocument();
    EaselHost easel;
    easel.setDocument(&doc);
    FaultInjectingHost host(easel);
    doc.beginCommand();
    LabelJob job;
    createEnvelope(host, job, true);
    for (HostOp op : {HostOp::InsertMeshU, HostOp::DeleteMeshGridLines, HostOp::GetMeshVertex,
                      HostOp::SetMeshVertexTangentEnd, HostOp::GetMeshSize}) {
        // Every call of the operation from the first onward fails, not just one call. The faults
        // are cleared before the next operation, so each operation is tested alone.
        host.failFrom(op, 1, kCode);
        EXPECT_NO_THROW(job.mesh->setGrid(4, 3)) << easel::hostOpName(op);
        EXPECT_NO_THROW(job.mesh->layout({160, 100, fxpipe::Top})) << easel::hostOpName(op);
        host.clearFaults();
    }
    // Even with failing calls, no mesh vertex opened during layout may be left open.
    EXPECT_EQ(easel.openMeshVertices(), 0);
}

}  // namespace
}  // namespace plugin
