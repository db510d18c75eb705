// The plug-in module inside Easel, with the companion as a real child process: whole label
// jobs from the menu command to the document's final state.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "case_name.h"
#include "easel_driver.h"

namespace tessaly::e2e {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr char kFromSelection[] = "Make From Selection...";
constexpr char kFromArtboard[] = "Make From Selected Artboard...";

// A 144 x 72 point box, selected, on a page.
class PluginJob : public ::testing::Test {
protected:
    void SetUp() override { prepare(driver); }
    // Static so that meshAfterOnly can build the same scene on a second driver. The artboard's
    // bounds span 200 by 100 points (from -28 to 172 and from -14 to 86), which is the size the
    // artboard job reports as info:200:100, and they enclose the 144 by 72 box with a margin on
    // every side.
    static void prepare(EaselDriver& d) {
        d.addRectangle("box", 0, 0, 144, 72);
        d.addArtboard("Page", {-28, -14, 172, 86});
        d.chooseArtboard(0);
        d.select({"box"});
    }
    // The companion-missing switch lives on the process-wide Dist instance, so it is cleared after
    // each test; otherwise a broken case that hides the companion would also hide it from every
    // later test.
    void TearDown() override { Dist::instance().setCompanionMissing(false); }

    // The envelope's mesh after a job on a fresh document that saw only `params`. The module
    // serves one host at a time, so the fixture's Easel ends first.
    easel::Mesh meshAfterOnly(const std::string& params) {
        driver.loader.shutDown();
        EaselDriver fresh;
        prepare(fresh);
        // No info line is sent, only the one params request followed by done:1, so the resulting
        // mesh depends on those parameters alone.
        fresh.run(kFromSelection, "connect\n" + params + "\ndone:1\nclose");
        EXPECT_EQ(fresh.envelopes().size(), 1u);
        // Returning an empty mesh after the failed expectation keeps the caller's mesh comparison
        // failing instead of indexing an empty list.
        if (fresh.envelopes().empty())
            return {};
        return fresh.document.art(fresh.envelopes()[0]->meshArt)->mesh;
    }

    EaselDriver driver;
};

TEST_F(PluginJob, CommitKeepsOneEnvelopeBentForTheLastParameters) {
    // Millimetre ruler units make the info line carry "mm" and the millimetres-per-point factor
    // checked below.
    driver.document.setRulerUnits(plugin::host::RulerUnit::Millimeters);
    const easel::DocumentState before = driver.document.state();

    // Two params requests in a row, so the envelope that is kept has to follow the second one
    // (120:100:0), not the first.
    ASSERT_TRUE(driver.run(kFromSelection,
                           "connect\ninfo\nparams:150:100:0\nparams:120:100:0\ndone:1\nclose"));

    EXPECT_THAT(driver.alerts, IsEmpty());
    // Millimetres per point, 25.4 / 72, as the companion prints it (17 digits).
    EXPECT_THAT(
        driver.companionReport(),
        ElementsAre("connected", "info:144:72:mm:0.35277777777777775", StartsWith("params:0:0:"),
                    StartsWith("params:0:0:376.99"), "done", "closed", "end"));
    // However many previews were requested, only one envelope may remain.
    ASSERT_EQ(driver.envelopes().size(), 1u);
    const easel::Art& envelope = *driver.envelopes()[0];
    EXPECT_EQ(envelope.name, "Tessaly");
    const easel::Mesh mesh = driver.document.art(envelope.meshArt)->mesh;
    // The envelope's mesh is 16 patch columns by 8 rows; sideU(i, 8) and vertex(x, 8) below rely
    // on 8 being the last vertex row.
    EXPECT_EQ(mesh.columns(), 16);
    EXPECT_EQ(mesh.rows(), 8);

    // Bent onto the cone: the top edge is an arc as long as the label is wide (the label is
    // fitted to the top), its vertices all equally far from the centre the two side edges
    // point to.
    double top = 0;
    // Arc length of the top edge: each of the 16 cubic segments is sampled at 33 points and the 32
    // chords are summed, which slightly underestimates a curve, hence the 0.05 point tolerance.
    for (int i = 0; i < 16; ++i) {
        const easel::Cubic side = mesh.sideU(i, 8);
        for (int k = 0; k < 32; ++k) {
            const QPointF a = side.at(k / 32.0), b = side.at((k + 1) / 32.0);
            top += std::hypot(b.x() - a.x(), b.y() - a.y());
        }
    }
    // 144 is the box's width in points, so the top edge keeps the label's full width.
    EXPECT_NEAR(top, 144, 0.05);
    // Column 0 and column 8 (the middle of 16) of the top row would share a y on a flat edge.
    EXPECT_NE(mesh.vertex(0, 8).p.y(), mesh.vertex(8, 8).p.y()) << "the top edge is not bent";

    // One undoable step, which takes the whole job back.
    EXPECT_TRUE(driver.document.canUndo());
    // Undo must restore the whole document state captured before the job, not just remove the
    // envelope.
    ASSERT_TRUE(driver.document.undo());
    EXPECT_TRUE(driver.document.state() == before);

    // Two requests, then the last alone on a fresh document: the same preview.
    EXPECT_EQ(mesh, meshAfterOnly("params:120:100:0"));
}

// done:0 refuses the job; the later params:90:80:2 arrives after the refusal and must change
// nothing, and no undo step may have been recorded.
TEST_F(PluginJob, CancelRestoresTheDocumentExactly) {
    const easel::DocumentState before = driver.document.state();
    ASSERT_TRUE(driver.run(kFromSelection,
                           "connect\ninfo\nparams:120:100:1\ndone:0\nparams:90:80:2\nclose"));
    EXPECT_THAT(driver.alerts, IsEmpty());
    EXPECT_TRUE(driver.document.state() == before);
    EXPECT_FALSE(driver.document.canUndo());
}

TEST_F(PluginJob, RejectedParametersAreAnsweredAndThePreviousPreviewStays) {
    // 400:100 is a request the plug-in rejects, and params-without-alignment omits a required
    // field; both are answered without ending the job.
    ASSERT_TRUE(driver.run(kFromSelection,
                           "connect\nparams:120:100:0\nparams:400:100:0\n"
                           "params-without-alignment:90:80\ndone:1\nclose"));
    const std::vector<std::string> report = driver.companionReport();
    // Seven lines: connected, three params answers, done, closed and end.
    ASSERT_EQ(report.size(), 7u);
    // A leading 1 after "params:" marks the rejected request, and it must be followed by error
    // text.
    EXPECT_THAT(report[2], StartsWith("params:1:0:0:"));
    EXPECT_GT(report[2].size(), std::string("params:1:0:0:").size()) << "no error text";
    EXPECT_EQ(report[3],
              "params:0:0:0:Invalid request, one or more required parameters are missed");
    EXPECT_THAT(driver.alerts, IsEmpty());
    ASSERT_EQ(driver.envelopes().size(), 1u);
    const easel::Mesh mesh = driver.document.art(driver.envelopes()[0]->meshArt)->mesh;
    // The kept preview matches a fresh job that saw only the first, accepted request, so the
    // rejected ones left no trace.
    EXPECT_EQ(mesh, meshAfterOnly("params:120:100:0"));
}

struct BrokenJob {
    const char* name;
    const char* script;
    bool companionMissing;
    // Compared against the alert text after the fixed "Error running Tessaly plugin" heading.
    const char* box;  // how the box's text begins
};
class PluginJobBroken : public PluginJob, public ::testing::WithParamInterface<BrokenJob> {};

// A conversation that fails shows one box and leaves the document as it was, without a hang.
TEST_P(PluginJobBroken, ShowsTheErrorAndRestoresTheDocument) {
    const BrokenJob& c = GetParam();
    // With an empty script and the companion missing, the process cannot be started at all, which
    // gives the "Can't create new process" case.
    Dist::instance().setCompanionMissing(c.companionMissing);
    const easel::DocumentState before = driver.document.state();

    ASSERT_TRUE(driver.run(kFromSelection, c.script));

    // Exactly one alert: a failure must not be reported twice, for example once for the crash and
    // again at close.
    ASSERT_EQ(driver.alerts.size(), 1u);
    EXPECT_EQ(driver.alerts[0].icon, plugin::host::AlertIcon::Critical);
    EXPECT_EQ(driver.alerts[0].caption, "Tessaly Plugin");
    EXPECT_THAT(driver.alerts[0].text,
                StartsWith(std::string("Error running Tessaly plugin\n\n") + c.box));
    EXPECT_TRUE(driver.document.state() == before);
    EXPECT_FALSE(driver.document.canUndo());
}
INSTANTIATE_TEST_SUITE_P(
    Cases, PluginJobBroken,
    ::testing::Values(BrokenJob{"companion_crashes_mid_job",
                                "connect\ninfo\nparams:120:100:0\ncrash", false,
                                "ReadFile failed with error: "},
                      BrokenJob{"companion_crashes_after_refusing", "connect\ndone:0\ncrash", false,
                                "ReadFile failed with error: "},
                      BrokenJob{"companion_missing", "", true, "Can't create new process"},
                      BrokenJob{"response_instead_of_request",
                                "connect\ninfo\nresponse-letter\nclose", false,
                                "Received Bottle has no request."}),
    tessaly::test::caseName);

// The user's acceptance stands: a companion that dies after it has been told is reported, but
// the envelope stays.
TEST_F(PluginJob, AcceptedJobIsKeptWhenTheCompanionCrashesAfterwards) {
    // The crash comes after done:1, so the alert is shown while the envelope and its undo step
    // remain.
    ASSERT_TRUE(driver.run(kFromSelection, "connect\nparams:120:100:0\ndone:1\ncrash"));
    ASSERT_EQ(driver.alerts.size(), 1u);
    EXPECT_THAT(driver.alerts[0].text, HasSubstr("ReadFile failed with error: "));
    EXPECT_EQ(driver.envelopes().size(), 1u);
    EXPECT_TRUE(driver.document.canUndo());
}

TEST_F(PluginJob, CompanionEndingBeforeItConnectsEndsTheJobQuietly) {
    const easel::DocumentState before = driver.document.state();
    // A companion that exits before connect gives no alert and leaves the document untouched.
    ASSERT_TRUE(driver.run(kFromSelection, "exit:1"));
    EXPECT_THAT(driver.alerts, IsEmpty());
    EXPECT_TRUE(driver.document.state() == before);
}

TEST_F(PluginJob, ArtboardJobSpansTheWholeArtboard) {
    // With nothing selected, the artboard command still runs; the report's info:200:100:pt:1 is
    // the artboard's size in points with a factor of 1.
    driver.select({});
    ASSERT_TRUE(driver.run(kFromArtboard, "connect\ninfo\nparams:130:100:1\ndone:1\nclose"));
    EXPECT_THAT(driver.alerts, IsEmpty());
    EXPECT_THAT(driver.companionReport(),
                ElementsAre("connected", "info:200:100:pt:1", StartsWith("params:0:0:"), "done",
                            "closed", "end"));
    ASSERT_EQ(driver.envelopes().size(), 1u);
    // The artboard job leaves a helper object with this name in the document.
    EXPECT_NE(driver.named("Artboard Boundaries Helper"), nullptr);
}

TEST_F(PluginJob, EmptyArtboardIsReportedWhenTheCommandRuns) {
    // The artboard is moved away from the box, which lies between 0 and 144, so no artwork falls
    // inside it; the job is refused before any companion is started.
    driver.document.artboards()[0].bounds = {500, 500, 600, 600};
    driver.select({});
    const easel::DocumentState before = driver.document.state();
    ASSERT_TRUE(driver.run(kFromArtboard, "connect\nclose"));
    ASSERT_EQ(driver.alerts.size(), 1u);
    EXPECT_EQ(driver.alerts[0].text, "Error\n\nThere is no artwork in the current artboard");
    EXPECT_TRUE(driver.document.state() == before);
    EXPECT_TRUE(driver.companionReport().empty()) << "no companion for a job that never began";
}

// The driver's whole road: an SVG fixture, a selection by id, the job, the document written out.
TEST(PluginJobOnSvg, BendsTheSelectedArtAndLeavesTheRest) {
    EaselDriver driver;
    QString error;
    ASSERT_TRUE(driver.openSvg(R"(<svg xmlns="http://www.w3.org/2000/svg"
            width="100mm" height="50mm" viewBox="0 0 100 50">
          <g id="label">
            <rect id="band" x="10" y="10" width="80" height="20" fill="#c00"/>
            <circle id="dot" cx="50" cy="35" r="5" fill="#00c"/>
          </g>
          <rect id="other" x="0" y="45" width="10" height="5" fill="#0c0"/>
        </svg>)",
                               &error))
        << error.toStdString();
    driver.select({"label"});
    // A copy taken before the job, so the anchors of the unselected rectangle can be compared
    // afterwards.
    const easel::Art before = *driver.named("other");

    ASSERT_TRUE(driver.run(kFromSelection, "connect\ninfo\nparams:300:240:2\ndone:1\nclose"));

    EXPECT_THAT(driver.alerts, IsEmpty());
    const std::vector<std::string> report = driver.companionReport();
    ASSERT_GE(report.size(), 2u);
    EXPECT_THAT(report[1], StartsWith("info:226.77"));  // 80 mm of band, in points
    EXPECT_THAT(report[1], HasSubstr(":mm:"));
    ASSERT_EQ(driver.envelopes().size(), 1u);
    // The envelope's contents is the selected group itself, still named "label".
    EXPECT_EQ(driver.document.art(driver.envelopes()[0]->contents)->name, "label");
    EXPECT_EQ(driver.named("other")->anchors, before.anchors);
    // The written SVG must hold both the envelope and the untouched rectangle.
    const std::string svg = driver.svg().toStdString();
    EXPECT_THAT(svg, HasSubstr("Tessaly"));
    EXPECT_THAT(svg, HasSubstr("other"));
}

struct MenuCase {
    const char* name;
    // Host release number passed to EaselDriver; only 25 loads the module in the cases below.
    int32_t major;
    bool selection;
    bool loaded;
};
class PluginMenus : public ::testing::TestWithParam<MenuCase> {};

TEST_P(PluginMenus, FollowTheReleaseAndTheSelection) {
    const MenuCase& c = GetParam();
    EaselDriver driver(c.major);
    driver.addRectangle("box", 0, 0, 144, 72);
    driver.addArtboard("Page", {0, 0, 144, 72});
    driver.chooseArtboard(0);
    driver.select(c.selection ? std::vector<std::string>{"box"} : std::vector<std::string>{});

    // For 24 and 26 the module refuses to start, logs a '!VER' error and adds no menu items.
    EXPECT_EQ(driver.loader.modules().size(), c.loaded ? 1u : 0u);
    if (!c.loaded) {
        EXPECT_THAT(driver.host.menuItems(), IsEmpty());
        EXPECT_THAT(driver.log, ElementsAre(HasSubstr("did not start (error '!VER')")));
        return;
    }
    // Refreshes the module's menu items so their enabled flags reflect the selection made above
    // before they are read.
    driver.loader.updateMenus();
    ASSERT_NE(driver.menuItem(kFromSelection), nullptr);
    EXPECT_EQ(driver.menuItem(kFromSelection)->enabled, c.selection);
    // The artboard command is enabled whether or not anything is selected.
    EXPECT_TRUE(driver.menuItem(kFromArtboard)->enabled);
    if (!c.selection) {
        // Running a disabled item fails without an alert.
        EXPECT_FALSE(driver.run(kFromSelection, ""));
        EXPECT_THAT(driver.alerts, IsEmpty());
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, PluginMenus,
                         ::testing::Values(MenuCase{"release_2020", 24, true, false},
                                           MenuCase{"release_2021_selection", 25, true, true},
                                           MenuCase{"release_2021_nothing_selected", 25, false,
                                                    true},
                                           MenuCase{"release_2022", 26, true, false}),
                         tessaly::test::caseName);

}  // namespace
}  // namespace tessaly::e2e
