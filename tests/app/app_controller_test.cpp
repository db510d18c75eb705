/*
 * Drives AppController against a FakePlugin that answers each request the way the plug-in would,
 * and checks the properties, the signals and the requests and raw lines the plug-in receives. The
 * tests cover the placeholders shown before any answer, the information exchange and the starting
 * cone it sends, and the rule that only real changes are sent. They also cover the clamping of
 * alignment, each failing exchange and the error text it leaves, commit, shutdown and quit, and
 * the lazily made shared objects. A global environment keeps the automatic update check cancelled
 * for the whole run.
 */
#include "app_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include "case_name.h"
#include "fake_plugin.h"
#include "log_file.h"
#include "logger.h"
#include "temp_env.h"

namespace {

using tessaly::test::FakePlugin;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A null connection, for controllers built with no plug-in to talk to.
const std::shared_ptr<fxpipe::IServerConnection> kNoPlugin;

// Every controller schedules the automatic update check; no test here may reach the real
// update service, so the check stays cancelled as if a screen had taken the presenter.
class NoAutomaticUpdateCheck : public ::testing::Environment {
public:
    // A global environment's SetUp runs once, before the first test, so the flag starts cleared;
    // the one test that sets it clears it again itself.
    void SetUp() override { auto_check_pending = false; }
};
// Registering at static initialisation is what makes the test runner run the environment; the
// pointer exists only for that side effect.
[[maybe_unused]] ::testing::Environment* const kNoAutomaticUpdateCheck =
    ::testing::AddGlobalTestEnvironment(new NoAutomaticUpdateCheck);

// The controller puts one of these texts, ending in an empty line, before the reason of a failed
// exchange, so the expected errors below are this prefix plus the reason.
const char kInfoFailure[] =
    "Error requesting information from Illustrator. Something is very wrong here, please contact "
    "support for help.\n\n";
const char kParamsFailure[] =
    "Error sending cone parameters to Illustrator. Something is very wrong here, please contact "
    "support for help.\n\n";
const char kDoneFailure[] =
    "Error sending data to Illustrator. Something is very wrong here, please contact support for "
    "help.\n\n";

// Records the controller's signals in the order they come.
class SignalLog {
public:
    // Only the names and their order are kept, not the values; the lambdas hold `this`, so the log
    // stays where it was built for as long as the controller can signal.
    explicit SignalLog(AppController& c) {
        QObject::connect(&c, &AppController::infoChanged, [this] { names.push_back("info"); });
        QObject::connect(&c, &AppController::statusChanged, [this] { names.push_back("status"); });
        QObject::connect(&c, &AppController::diameterTopChanged,
                         [this] { names.push_back("top"); });
        QObject::connect(&c, &AppController::diameterBottomChanged,
                         [this] { names.push_back("bottom"); });
        QObject::connect(&c, &AppController::alignmentChanged,
                         [this] { names.push_back("alignment"); });
    }
    std::vector<std::string> names;
};

class Controller : public ::testing::Test {
protected:
    // The fake answers with sensible values, and its argument becomes the label width that the
    // information exchange reports (314.15 below).
    Controller()
        : plugin(std::make_shared<FakePlugin>(tessaly::test::sensiblePlugin(314.15))),
          controller(plugin) {}

    std::vector<fxpipe::Bottle_Request::DataCase> kinds() const {
        std::vector<fxpipe::Bottle_Request::DataCase> result;
        for (const fxpipe::Bottle_Request& r : plugin->requests()) {
            result.push_back(r.data_case());
        }
        return result;
    }

    std::shared_ptr<FakePlugin> plugin;
    AppController controller;
};

// Properties are read through Qt's property system, so this also checks that each one is exposed
// under its name; no line at all may have reached the plug-in yet.
TEST_F(Controller, ShowsPlaceholdersUntilThePluginAnswers) {
    EXPECT_EQ(controller.property("unitName").toString(), "??");
    EXPECT_EQ(controller.property("labelWidth").toDouble(), 0.0);
    EXPECT_EQ(controller.property("labelHeight").toDouble(), 0.0);
    EXPECT_EQ(controller.property("unitScale").toDouble(), 1.0);
    EXPECT_EQ(controller.property("diameterTop").toDouble(), 1.0);
    EXPECT_EQ(controller.property("diameterBottom").toDouble(), 1.0);
    EXPECT_EQ(controller.property("alignment").toInt(), 0);
    EXPECT_EQ(controller.property("flat").toBool(), false);
    EXPECT_EQ(controller.property("overlaps").toBool(), false);
    EXPECT_EQ(controller.property("circumference").toDouble(), 0.0);
    EXPECT_EQ(controller.property("error").toString(), "");
    EXPECT_TRUE(plugin->received().empty());
}

// One requestInformation makes two exchanges: the info request, then a params request that carries
// the starting cone the reply set up.
TEST_F(Controller, InformationBringsTheStartingConeSentOnce) {
    SignalLog log(controller);
    controller.requestInformation();

    EXPECT_THAT(log.names, ElementsAre("info", "top", "bottom", "alignment", "status"));
    EXPECT_EQ(controller.labelWidth(), 314.15);
    EXPECT_EQ(controller.labelHeight(), 100.0);
    EXPECT_EQ(controller.unitName(), "mm");
    // Millimetres per point: 25.4 mm to the inch, 72 points to the inch.
    EXPECT_DOUBLE_EQ(controller.unitScale(), 25.4 / 72);
    EXPECT_DOUBLE_EQ(controller.diameterBottom(), 100.0);
    EXPECT_DOUBLE_EQ(controller.diameterTop(), 120.0);
    EXPECT_EQ(controller.alignment(), 0);

    const std::vector<fxpipe::Bottle_Request> requests = plugin->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].data_case(), fxpipe::Bottle_Request::kInfo);
    ASSERT_EQ(requests[1].data_case(), fxpipe::Bottle_Request::kParams);
    EXPECT_EQ(requests[1].params().diametertop(), controller.diameterTop());
    EXPECT_EQ(requests[1].params().diameterbottom(), controller.diameterBottom());
    EXPECT_EQ(requests[1].params().alignment(), fxpipe::Top);
    // Pi times the top diameter of 120, as computed from the params reply.
    EXPECT_DOUBLE_EQ(controller.circumference(), 3.14159265358979 * 120.0);
}

// The second write of 80 and the write of the starting 1.0 change nothing, so they give no signal
// and no request; each real change gives its own signal, then a status signal, and a params
// request with both diameters as they then stand.
TEST_F(Controller, OnlyARealChangeIsSent) {
    SignalLog log(controller);
    controller.setDiameterTop(80);
    controller.setDiameterTop(80);
    controller.setDiameterBottom(1.0);  // the starting value
    controller.setDiameterBottom(60);

    EXPECT_THAT(log.names, ElementsAre("top", "status", "bottom", "status"));
    const std::vector<fxpipe::Bottle_Request> requests = plugin->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].params().diametertop(), 80);
    EXPECT_EQ(requests[0].params().diameterbottom(), 1.0);
    EXPECT_EQ(requests[1].params().diametertop(), 80);
    EXPECT_EQ(requests[1].params().diameterbottom(), 60);
}

// NaN compares unequal even to itself, so each write counts as a change and sends its own request.
TEST_F(Controller, NotANumberAlwaysCountsAsAChange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    controller.setDiameterTop(nan);
    controller.setDiameterTop(nan);
    EXPECT_EQ(plugin->requests().size(), 2u);
}

// One alignment write: the value set first, the value written, the value expected after clamping
// to 0..2, and whether a signal and a request follow.
struct AlignmentCase {
    const char* name;
    int start;
    int written;
    int stored;
    bool sent;
};

// Lets the test runner print a failing case by its name instead of its bytes.
void PrintTo(const AlignmentCase& c, std::ostream* out) {
    *out << c.name;
}

class Alignment : public ::testing::TestWithParam<AlignmentCase> {};

// Requests are counted after the starting value was set, so only the request of the write under
// test counts.
TEST_P(Alignment, IsClampedAndSentOnlyWhenItChanges) {
    const AlignmentCase& c = GetParam();
    auto plugin = std::make_shared<FakePlugin>(tessaly::test::sensiblePlugin(100));
    AppController controller(plugin);
    controller.setAlignment(c.start);
    const std::size_t before = plugin->requests().size();
    QSignalSpy changed(&controller, &AppController::alignmentChanged);

    controller.setAlignment(c.written);

    EXPECT_EQ(controller.alignment(), c.stored);
    EXPECT_EQ(changed.count(), c.sent ? 1 : 0);
    const std::vector<fxpipe::Bottle_Request> requests = plugin->requests();
    ASSERT_EQ(requests.size(), before + (c.sent ? 1 : 0));
    if (c.sent) {
        EXPECT_EQ(static_cast<int>(requests.back().params().alignment()), c.stored);
    }
}

// For example, five_from_top clamps 5 to 2, which differs from 0, so it is sent; five_at_bottom
// clamps 5 to the 2 already stored, so nothing goes out; minus_one_from_bottom clamps -1 to 0,
// which differs from 2.
INSTANTIATE_TEST_SUITE_P(Writes, Alignment,
                         ::testing::Values(AlignmentCase{"five_from_top", 0, 5, 2, true},
                                           AlignmentCase{"five_at_bottom", 2, 5, 2, false},
                                           AlignmentCase{"bottom_at_bottom", 2, 2, 2, false},
                                           AlignmentCase{"minus_one_at_top", 0, -1, 0, false},
                                           AlignmentCase{"minus_one_from_bottom", 2, -1, 0, true},
                                           AlignmentCase{"middle", 0, 1, 1, true}),
                         tessaly::test::caseName);

// What goes wrong in one exchange, and the text the user then reads.
struct FailureCase {
    // Which kind of request fails, how its reply fails (text, or a thrown transport error) and the
    // full error text the user should then read.
    const char* name;
    fxpipe::Bottle_Request::DataCase exchange;
    std::function<std::string()> reply;  // throws for a failing transport
    std::string expected;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class BrokenExchange : public ::testing::TestWithParam<FailureCase> {};

// Only the exchange under test fails and the sensible plug-in answers the rest. Information is
// fetched first unless it is itself the failing exchange, so the saved width and circumference are
// real values that the failure must leave alone. Each failure gives exactly one status signal.
TEST_P(BrokenExchange, IsReportedInErrorAndChangesNothingElse) {
    const FailureCase& c = GetParam();
    auto good = tessaly::test::sensiblePlugin(314.15);
    // The lambda holds `c` and `good` by reference; both live in this test's scope, as the plug-in
    // does.
    auto plugin = std::make_shared<FakePlugin>([&](const fxpipe::Bottle_Request& request) {
        return request.data_case() == c.exchange ? c.reply() : good(request);
    });
    AppController controller(plugin);
    if (c.exchange != fxpipe::Bottle_Request::kInfo) {
        controller.requestInformation();
    }
    const double width = controller.labelWidth();
    const double circumference = controller.circumference();
    QSignalSpy status(&controller, &AppController::statusChanged);

    bool committed = true;
    switch (c.exchange) {
        case fxpipe::Bottle_Request::kInfo:
            controller.requestInformation();
            break;
        case fxpipe::Bottle_Request::kParams:
            // The new diameter is kept even though sending it failed.
            controller.setDiameterTop(200);
            EXPECT_EQ(controller.diameterTop(), 200);
            break;
        default:
            committed = controller.commit();
            break;
    }

    EXPECT_EQ(controller.error().toStdString(), c.expected);
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(controller.labelWidth(), width);
    EXPECT_EQ(controller.circumference(), circumference);
    // A failed info exchange leaves the placeholder cone and sends no params request after it.
    if (c.exchange == fxpipe::Bottle_Request::kInfo) {
        EXPECT_EQ(controller.diameterTop(), 1.0);
        EXPECT_EQ(plugin->requests().size(), 1u);  // no starting cone after a failure
    }
    if (c.exchange == fxpipe::Bottle_Request::kDone) {
        EXPECT_FALSE(committed);
    }
}

// The "#!send:nothing" line counts as an empty reply, as the empty string does; a reply of another
// kind gives "Response is incorrect"; a thrown transport error's message becomes the reason
// itself.
INSTANTIATE_TEST_SUITE_P(
    Replies, BrokenExchange,
    ::testing::Values(
        FailureCase{"info_empty", fxpipe::Bottle_Request::kInfo, [] { return std::string(); },
                    std::string(kInfoFailure) + "Empty response"},
        FailureCase{"info_nothing_line", fxpipe::Bottle_Request::kInfo,
                    [] { return std::string("#!send:nothing"); },
                    std::string(kInfoFailure) + "Empty response"},
        FailureCase{"info_wrong_type", fxpipe::Bottle_Request::kInfo,
                    [] { return tessaly::test::doneReply(); },
                    std::string(kInfoFailure) + "Response is incorrect"},
        FailureCase{"params_empty", fxpipe::Bottle_Request::kParams, [] { return std::string(); },
                    std::string(kParamsFailure) + "Empty response"},
        FailureCase{"params_wrong_type", fxpipe::Bottle_Request::kParams,
                    [] { return tessaly::test::infoReply(1, 2); },
                    std::string(kParamsFailure) + "Response is incorrect"},
        FailureCase{"params_plugin_gone", fxpipe::Bottle_Request::kParams,
                    []() -> std::string {
                        throw std::runtime_error("receive_MessageFromServer:Broken pipe");
                    },
                    std::string(kParamsFailure) + "receive_MessageFromServer:Broken pipe"},
        FailureCase{"done_empty", fxpipe::Bottle_Request::kDone, [] { return std::string(); },
                    std::string(kDoneFailure) + "Empty response"},
        FailureCase{"done_wrong_type", fxpipe::Bottle_Request::kDone,
                    [] { return tessaly::test::paramsReply(true, false, 1); },
                    std::string(kDoneFailure) + "Response is incorrect"}),
    tessaly::test::caseName);

// The fake reports 0.5 as too small; the error holds the plug-in's own text with no prefix, the
// circumference drops to 0, and the next good reply clears the error and brings the circumference
// back.
TEST_F(Controller, ThePluginsOwnErrorIsShownAndClearedByAGoodReply) {
    controller.requestInformation();
    controller.setDiameterTop(0.5);
    EXPECT_EQ(controller.error(), "The diameters are too small.");
    EXPECT_EQ(controller.circumference(), 0.0);

    controller.setDiameterTop(150);
    EXPECT_EQ(controller.error(), "");
    EXPECT_DOUBLE_EQ(controller.circumference(), 3.14159265358979 * 150);
}

// A commit sends a done request that accepts the result, emits no status signal and leaves the
// earlier error as it was.
TEST_F(Controller, CommitAsksThePluginToKeepTheResult) {
    controller.requestInformation();
    controller.setDiameterTop(0.5);  // leaves an error that a commit does not touch
    QSignalSpy status(&controller, &AppController::statusChanged);

    EXPECT_TRUE(controller.commit());

    const std::vector<fxpipe::Bottle_Request> requests = plugin->requests();
    ASSERT_EQ(requests.back().data_case(), fxpipe::Bottle_Request::kDone);
    EXPECT_TRUE(requests.back().done().accept());
    EXPECT_EQ(status.count(), 0);
    EXPECT_EQ(controller.error(), "The diameters are too small.");
}

// With no plug-in, requestInformation emits no info signal and the setter only stores its value;
// commit fails with the connection error, and the three calls together give exactly one status
// signal.
TEST(ControllerWithoutPlugin, ExchangesNothingAndCannotCommit) {
    AppController controller(kNoPlugin);
    QSignalSpy status(&controller, &AppController::statusChanged);
    QSignalSpy info(&controller, &AppController::infoChanged);
    controller.requestInformation();
    controller.setDiameterTop(10);  // stored, nothing to send it to
    EXPECT_EQ(controller.diameterTop(), 10);

    EXPECT_FALSE(controller.commit());
    EXPECT_EQ(controller.error(), "Can't connect to Illustrator");
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(info.count(), 0);
}

// Sends the logger's console output into a string for the object's lifetime, and back to standard
// output afterwards.
class ConsoleCapture {
public:
    ConsoleCapture() { toolbox::logger::instance().set_console(text_); }
    ~ConsoleCapture() { toolbox::logger::instance().set_console(std::cout); }
    std::string str() const { return text_.str(); }

private:
    std::ostringstream text_;
};

// Three raw lines arrive: info, params and the close line; the second shutdown neither sends nor
// logs again.
TEST_F(Controller, ShutdownSendsTheCloseLineOnceAndLogsTheEnd) {
    ConsoleCapture console;
    controller.requestInformation();
    controller.shutdown();
    controller.shutdown();

    const std::vector<std::string> received = plugin->received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received.back(), "#!child:close");
    EXPECT_EQ(console.str(), "App is closing\n");
    // Cancelling is the close line alone: no done request went out.
    for (const fxpipe::Bottle_Request& request : plugin->requests()) {
        EXPECT_NE(request.data_case(), fxpipe::Bottle_Request::kDone);
    }
}

// Without a plug-in there is no close line to send, but the end is still logged.
TEST(ControllerWithoutPlugin, ShutdownOnlyLogs) {
    ConsoleCapture console;
    AppController controller(kNoPlugin);
    controller.shutdown();
    EXPECT_EQ(console.str(), "App is closing\n");
}

// Quit is called before exec starts, so its exit must take effect in the loop that starts
// afterwards; the ten-second deadline ends the loop with 99 instead, so a quit that goes missing
// fails the test rather than hanging it.
TEST_F(Controller, QuitEndsTheEventLoopWithoutTellingThePlugin) {
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(99);
    });
    deadline.start(10000);

    controller.quit();
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(plugin->received().empty());
}

// Each object read directly is the one the matching property gives. The installer has no Qt
// parent, and a second read returns the same object instead of a new one.
TEST_F(Controller, SharedObjectsAreMadeOnceOnFirstRead) {
    Settings* settings = controller.settings();
    AboutPresenter* about = controller.about();
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(controller.property("settings").value<Settings*>(), settings);
    EXPECT_EQ(controller.property("about").value<AboutPresenter*>(), about);
    EXPECT_EQ(controller.property("macStartedFromDMG").toBool(), false);

    PluginsInstaller* installer = controller.pluginsInstaller();
    ASSERT_NE(installer, nullptr);
    EXPECT_EQ(installer->parent(), nullptr);
    EXPECT_EQ(controller.pluginsInstaller(), installer);
    EXPECT_EQ(controller.property("pluginsInstaller").value<PluginsInstaller*>(), installer);
}

// The flag is raised just for this read and cleared again at once, so that no later test can reach
// the update service; taking the presenter must have cleared it.
TEST_F(Controller, UpdatesIsOnePresenterAndTakingItCancelsTheAutomaticCheck) {
    auto_check_pending = true;
    UpdateCheckerPresenter* updates = controller.updates();
    const bool pendingAfterwards = auto_check_pending;
    auto_check_pending = false;

    ASSERT_NE(updates, nullptr);
    EXPECT_FALSE(pendingAfterwards);
    EXPECT_EQ(controller.property("updates").value<UpdateCheckerPresenter*>(), updates);
    EXPECT_EQ(updates->appName(), "Tessaly");
    EXPECT_EQ(updates->versionCurrent(), "1.5.1");
    EXPECT_EQ(updates->status(), "unknown");
}

// The folder the settings page opens must be the one the log is written to: the user's own,
// never a folder another user could have made first.
TEST_F(Controller, SystemFolderIsThePrivateLogFolder) {
    // The scoped root decides where the log folder lies, so the settings page's URL can be checked
    // against the log module's own folder under that root.
    tessaly::test::ScopedTempRoot root;
    const QUrl url = controller.property("systemFolderUrl").toUrl();

    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toLocalFile(), QString::fromStdString(root.path()) + "/tessaly");
    EXPECT_EQ(url.toLocalFile().toStdString(), toolbox::log_folder("Tessaly"));
}

}  // namespace
