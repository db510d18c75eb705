#include "companion_job.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "companion_support.h"
#include "easel_fixture.h"
#include "label_job.h"
#include "loop_deadline.h"
#include "message_box.h"

namespace plugin {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StartsWith;

TEST(PipeName, TenLowerCaseLettersAfterThePrefixNeverTheSameTwice) {
    const std::string first = makePipeName();
    ASSERT_THAT(first, StartsWith("tessaly_pipe_"));
    const std::string letters = first.substr(13);
    EXPECT_EQ(letters.size(), 10u);
    EXPECT_EQ(letters.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << first;
    // Names made in the same second must differ (26^10 names; equal ones mean a fixed seed).
    EXPECT_NE(makePipeName(), first);
}

// One job thread serving the test companion, with the main thread in the progress loop. What
// the user saw and when the loop was told to end are recorded in order.
class CompanionJob : public ::testing::Test, public test::EaselFixture {
protected:
    void SetUp() override {
        document.beginCommand();
        createEnvelope(host, job, true);
        setMessageBoxHost(&host);
    }
    void TearDown() override {
        setMessageBoxHost(nullptr);
        finishJob(host, job);
        document.endCommand();
    }

    // Runs the job thread to its end against `program` and returns the events of the main
    // thread: every box as "box:TEXT", and "finished".
    std::vector<std::string> run(const std::string& program) {
        auto window = createModalWindow(nullptr, {});
        std::vector<std::string> events;
        {
            Communicator communicator(host, job);
            communicator.setFinishedCallback([&, window] {
                for (const test::Alert& alert : alerts)
                    events.push_back("box:" + alert.text);
                events.push_back(std::this_thread::get_id() == mainThread ? "finished"
                                                                          : "finished off main");
                window->endLoop();
            });
            test::runLoopWithDeadline(*window, [&] { runCompanionJob(&communicator, program); });
        }
        return events;
    }

    const std::thread::id mainThread = std::this_thread::get_id();
    LabelJob job;
    test::TempFolder folder;
};

TEST_F(CompanionJob, ACompleteConversationEndsWithoutABox) {
    test::CompanionScript script("connect\ninfo\nparams:120:100:0\ndone:1\nclose",
                                 folder.file("report"));
    EXPECT_THAT(run(TEST_COMPANION), ElementsAre("finished"));
    EXPECT_THAT(script.report(),
                ElementsAre("connected", "info:144:72:pt:1", StartsWith("params:0:0:376.99"),
                            "done", "closed", "end"));
    EXPECT_TRUE(job.accepted);
}

struct FailureCase {
    const char* name;
    const char* script;
    bool programMissing;
    const char* box;  // how the box's text begins; empty for no box
};

class CompanionJobFailure : public CompanionJob,
                            public ::testing::WithParamInterface<FailureCase> {};

// Whatever ends the conversation, the progress loop closes, after the box if there is one.
TEST_P(CompanionJobFailure, EndsTheLoopAfterAtMostOneBox) {
    const FailureCase& c = GetParam();
    test::CompanionScript script(c.script, folder.file("report"));
    const std::string program =
        c.programMissing ? folder.file("Tessaly") : std::string(TEST_COMPANION);

    const std::vector<std::string> events = run(program);
    if (*c.box == '\0') {
        EXPECT_THAT(events, ElementsAre("finished"));
    } else {
        ASSERT_EQ(events.size(), 2u) << ::testing::PrintToString(events);
        EXPECT_THAT(events[0],
                    StartsWith(std::string("box:Error running Tessaly plugin\n\n") + c.box));
        EXPECT_EQ(events[1], "finished");
        EXPECT_EQ(alerts[0].icon, host::AlertIcon::Critical);
        EXPECT_EQ(alerts[0].caption, "Tessaly Plugin");
    }
    EXPECT_FALSE(job.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompanionJobFailure,
    ::testing::Values(FailureCase{"crash_while_connected", "connect\ninfo\nparams:120:100:0\ncrash",
                                  false, "ReadFile failed with error: "},
                      FailureCase{"exit_while_connected", "connect\ninfo\nexit:0", false,
                                  "ReadFile failed with error: "},
                      FailureCase{"program_missing", "", true, "Can't create new process"},
                      FailureCase{"ends_before_connecting", "exit:1", false, ""},
                      FailureCase{"response_instead_of_request", "connect\nresponse-letter\nclose",
                                  false, "Received Bottle has no request."}),
    tessaly::test::caseName);

// The detached thread finds its program beside the module that holds the code (here the test
// program, which has no companion beside it) and still closes the loop.
TEST_F(CompanionJob, DetachedJobThreadReportsAMissingProgram) {
    auto window = createModalWindow(nullptr, {});
    bool finished = false;
    {
        Communicator communicator(host, job);
        communicator.setFinishedCallback([&, window] {
            finished = true;
            window->endLoop();
        });
        test::runLoopWithDeadline(*window, [&] { startCompanionJob(&communicator); });
    }
    EXPECT_TRUE(finished);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "Error running Tessaly plugin\n\nCan't create new process");
}

}  // namespace
}  // namespace plugin
