/*
 * Drives AppController in this process against a FakePlugin, through playScript and
 * runScriptedSession, and checks both what the fake recorded and the ScriptOutcome returned. Each
 * test builds a fresh shared FakePlugin, mostly sensiblePlugin(300), hands it to a new controller,
 * and plays a parsed LabelScript. The controller talks to the plug-in synchronously, so once
 * playScript returns the recorded requests are complete and in sending order. kinds reduces that
 * list to data cases so sequence checks stay short.
 */
#include "scripted_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "app_controller.h"
#include "fake_plugin.h"

namespace {

using tessaly::test::FakePlugin;

// Keeps the recorded order and drops the payloads, so ElementsAre can compare the sequence of
// request kinds alone.
std::vector<fxpipe::Bottle_Request::DataCase> kinds(const FakePlugin& plugin) {
    std::vector<fxpipe::Bottle_Request::DataCase> result;
    for (const fxpipe::Bottle_Request& r : plugin.requests()) {
        result.push_back(r.data_case());
    }
    return result;
}

TEST(ScriptedSession, PlaysTheJobAndCommits) {
    auto plugin = std::make_shared<FakePlugin>(tessaly::test::sensiblePlugin(300));
    AppController controller(plugin);

    const ScriptOutcome outcome =
        playScript(controller, LabelScript::parse("top=100mm; bottom=2in; align=bottom; commit"));

    EXPECT_TRUE(outcome.committed);
    const std::vector<fxpipe::Bottle_Request> requests = plugin->requests();
    ASSERT_EQ(requests.size(), 6u);  // info, start cone, bottom, top, alignment, done
    // Index 4 is the alignment request, the last Params before done, so it carries the top, bottom
    // and alignment settings together.
    const fxpipe::RequestParams& last = requests[4].params();
    // Millimetres become points as mm * 72 / 25.4: 100 mm is about 283.46 pt, and 2 in on the next
    // line is 2 * 72 = 144 pt.
    EXPECT_NEAR(last.diametertop(), 100 * 72 / 25.4, 1e-9);
    EXPECT_NEAR(last.diameterbottom(), 144, 1e-9);
    EXPECT_EQ(last.alignment(), fxpipe::Bottom);
    EXPECT_TRUE(requests[5].done().accept());

    EXPECT_EQ(outcome.result.value("committed").toBool(), true);
    EXPECT_EQ(outcome.result.value("flat").toBool(), false);
    EXPECT_EQ(outcome.result.value("overlaps").toBool(), false);
    // The circumference is pi times the top diameter in points, about 890.5 for 100 mm.
    EXPECT_NEAR(outcome.result.value("circumference").toDouble(),
                3.14159265358979 * 100 * 72 / 25.4, 1e-6);
    EXPECT_EQ(outcome.result.value("error").toString(), "");
}

TEST(ScriptedSession, DiametersInTheRulerUnitAreConvertedWithTheDocumentsScale) {
    auto plugin = std::make_shared<FakePlugin>(tessaly::test::sensiblePlugin(300));
    AppController controller(plugin);
    playScript(controller, LabelScript::parse("top=50.8 cancel"));  // mm in the fake document
    // 50.8 taken as millimetres is 50.8 * 72 / 25.4 = 144 points, exactly two inches.
    EXPECT_NEAR(controller.diameterTop(), 144, 1e-9);
}

TEST(ScriptedSession, CancelSendsNoDoneRequest) {
    auto plugin = std::make_shared<FakePlugin>(tessaly::test::sensiblePlugin(300));
    AppController controller(plugin);
    const ScriptOutcome outcome = playScript(controller, LabelScript::parse("top=90mm cancel"));
    EXPECT_FALSE(outcome.committed);
    // Cancel leaves only the artwork request, the starting cone and the one top change: no done
    // request follows.
    EXPECT_THAT(kinds(*plugin), ::testing::ElementsAre(fxpipe::Bottle_Request::kInfo,
                                                       fxpipe::Bottle_Request::kParams,
                                                       fxpipe::Bottle_Request::kParams));
}

TEST(ScriptedSession, AJobThePluginRefusesIsNotCommitted) {
    auto plugin = std::make_shared<FakePlugin>(tessaly::test::sensiblePlugin(300));
    AppController controller(plugin);
    const ScriptOutcome outcome = playScript(controller, LabelScript::parse("top=0.1pt commit"));
    EXPECT_FALSE(outcome.committed);
    // The plug-in turns the tiny diameter down, so the job ends on that Params request and no done
    // request is sent.
    EXPECT_EQ(outcome.result.value("error").toString(), "The diameters are too small.");
    EXPECT_EQ(kinds(*plugin).back(), fxpipe::Bottle_Request::kParams);
}

TEST(ScriptedSession, WithoutTheArtworkInformationNothingElseIsSent) {
    // This handler answers every request with an empty string, so the artwork request already
    // fails and the session stops after it.
    auto plugin =
        std::make_shared<FakePlugin>([](const fxpipe::Bottle_Request&) { return std::string(); });
    AppController controller(plugin);
    const ScriptOutcome outcome = playScript(controller, LabelScript::parse("top=10mm commit"));
    EXPECT_FALSE(outcome.committed);
    EXPECT_THAT(outcome.result.value("error").toString().toStdString(),
                ::testing::EndsWith("Empty response"));
    EXPECT_EQ(plugin->requests().size(), 1u);
}

TEST(ScriptedSession, AMalformedScriptSendsNothingAndExitsWithTwo) {
    auto plugin = std::make_shared<FakePlugin>(tessaly::test::sensiblePlugin(300));
    AppController controller(plugin);
    EXPECT_EQ(runScriptedSession(controller, "top=10mm"), ScriptMalformed);
    // received() being empty shows that the script was refused before any message reached the
    // fake.
    EXPECT_TRUE(plugin->received().empty());
}

}  // namespace
