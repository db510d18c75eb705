/*
 * Tests the update checker end to end against a LocalHttpServer on the loopback address, with
 * FakeBridge standing in for the application's settings and log. Each fixture test routes canned
 * answers and builds a checker whose three outcome signals append words to outcomes. It then
 * starts a check through the presenter and runs the event loop until an outcome arrives or
 * kDeadlineMs passes. Afterwards it inspects the presenter's properties, the bridge's log and the
 * requests the server saw. The fixture constructor clears the process-wide auto_check_pending so
 * that only the automatic-check tests see it set.
 */
#include "update_checker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDate>
#include <QHostInfo>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include "case_name.h"
#include "local_http_server.h"
#include "system_info.h"

namespace {

using tessaly::test::LocalHttpServer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Ten seconds: the outer limit for every wait here, and the transfer time-out unless a test passes
// a shorter one.
constexpr int kDeadlineMs = 10000;

// What the tests expect the presenter to show when a check fails; the detail is expected in the
// bridge's log instead.
const char kUserError[] =
    "Tessaly failed to check for updates.\nTry again later or see logs for more information.";

// Answers the checker's questions from plain public fields that each test sets before building a
// checker, and records what the checker writes back.
class FakeBridge : public IUpdateCheckerBridge {
public:
    QString applicationName() const override { return "Tessaly"; }
    QString applicationVersion() const override { return version; }
    bool isBeta() const override { return beta; }
    bool isDisabled() const override { return disabled; }
    bool notifyAboutUpdates() const override { return notify; }
    bool includingBetas() const override {
        ++checks;  // read once by every check the checker starts
        return betas;
    }
    QDate lastUpdateChecked() const override { return lastChecked; }
    void setLastUpdateChecked(const QDate& date) override { lastChecked = date; }
    void logError(const QString& text) override { logged.append(text); }

    QString version = "1.9";
    bool beta = false;
    bool disabled = false;
    bool notify = true;
    bool betas = false;
    QDate lastChecked;
    QStringList logged;
    // Mutable because includingBetas is const; a count of zero shows that no check was started.
    mutable int checks = 0;
};

// A well-formed answer of the service; beta goes into the JSON as a number, 0 or 1.
QByteArray answer(const char* version, int beta = 0) {
    return LocalHttpServer::ok(QByteArray("{\"version\": \"") + version +
                               "\", \"build-date\": \"2021-05-01\", \"url\": "
                               "\"https://quillmoor.com/download\", \"beta\": " +
                               QByteArray::number(beta) + "}");
}

// Lets the event loop run until timers scheduled before now with no delay have fired.
void runDueTimers() {
    bool reached = false;
    QTimer::singleShot(20, [&] { reached = true; });
    // The deadline keeps a stalled event loop from hanging the test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return reached; }, kDeadlineMs));
}

class UpdateCheck : public ::testing::Test {
protected:
    // Every test gets a fresh bridge, server and outcome list; the server listens on a port the
    // system picks.
    UpdateCheck() {
        // Process-wide; only the tests of the automatic check set it.
        auto_check_pending = false;
        EXPECT_TRUE(server.isListening());
    }

    std::unique_ptr<UpdateChecker> makeChecker(int transferTimeoutMs = kDeadlineMs) {
        // transferTimeoutMs lets a test shorten how long an unanswered request may last.
        auto checker = std::make_unique<UpdateChecker>(
            bridge, UpdateService{server.address(), transferTimeoutMs});
        UpdateChecker* c = checker.get();
        // Each of the three outcome signals appends one word, so outcomes records every ended
        // check in order.
        QObject::connect(c, &UpdateChecker::noUpdate, [this] { outcomes.push_back("none"); });
        QObject::connect(c, &UpdateChecker::foundUpdate,
                         [this](QString, QString, QString) { outcomes.push_back("found"); });
        QObject::connect(c, &UpdateChecker::error,
                         [this](QString) { outcomes.push_back("error"); });
        return checker;
    }

    // Waits until `count` checks have ended, at most kDeadlineMs.
    bool waitForOutcomes(std::size_t count = 1) {
        // outcomes is not cleared between checks, so a second check in the same test must wait for
        // a count of 2.
        return QTest::qWaitFor([&] { return outcomes.size() >= count; }, kDeadlineMs);
    }

    // Starts a check as the label screen does and waits for its end.
    std::shared_ptr<UpdateCheckerPresenter> checkOnce(UpdateChecker& checker) {
        std::shared_ptr<UpdateCheckerPresenter> presenter = checker.presenter();
        presenter->startChecking();
        EXPECT_TRUE(waitForOutcomes()) << "the check did not end in time";
        return presenter;
    }

    std::shared_ptr<FakeBridge> bridge = std::make_shared<FakeBridge>();
    LocalHttpServer server;
    std::vector<std::string> outcomes;
};

// One answer of the service, with the presenter state and log entry the check must end with;
// status is free, none or error here.
struct AnswerCase {
    std::string name;
    QByteArray response;
    const char* status;
    const char* versionNew;
    const char* urlUpdate;
    const char* logged;  // the log entry, or its beginning; null: nothing logged
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.name;
}

class UpdateAnswer : public UpdateCheck, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(UpdateAnswer, EndsInTheRightStatus) {
    const AnswerCase& c = GetParam();
    server.route("/updates", c.response);
    const auto checker = makeChecker();
    const auto presenter = checkOnce(*checker);

    EXPECT_EQ(presenter->status().toStdString(), c.status);
    EXPECT_EQ(presenter->versionNew().toStdString(), c.versionNew);
    EXPECT_EQ(presenter->urlUpdate().toStdString(), c.urlUpdate);
    // For a failure the presenter shows only the general text, and exactly one log entry carries
    // the detail.
    if (c.logged) {
        EXPECT_EQ(presenter->error(), kUserError);
        ASSERT_EQ(bridge->logged.size(), 1);
        EXPECT_THAT(bridge->logged[0].toStdString(), ::testing::StartsWith(c.logged));
    } else {
        EXPECT_EQ(presenter->error(), "");
        EXPECT_TRUE(bridge->logged.isEmpty()) << bridge->logged.join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateAnswer,
    ::testing::Values(
        AnswerCase{"newer_beta", answer("2.0", 1), "free", "2.0 (beta)",
                   "https://quillmoor.com/download", nullptr},
        AnswerCase{"newer_by_number_not_by_text", answer(" 1.10 "), "free", "1.10",
                   "https://quillmoor.com/download", nullptr},
        AnswerCase{"same_version", answer("1.9"), "none", "", "", nullptr},
        AnswerCase{"fourth_part_ignored", answer("1.9.0.7"), "none", "", "", nullptr},
        AnswerCase{"blank_error_is_no_error",
                   LocalHttpServer::ok(R"({"error": "  ", "version": "1.9", "build-date": "x",
                                           "url": "https://quillmoor.com/"})"),
                   "none", "", "", nullptr},
        AnswerCase{"service_reports_an_error",
                   LocalHttpServer::ok(R"({"error": " maintenance ", "version": "2.0"})"), "error",
                   "", "", "Error checking for updates: maintenance"},
        AnswerCase{"version_is_no_number", answer("1.x"), "error", "", "",
                   "Error checking for updates: Update checker failed: "
                   "VersionChecker::parse_version(): can't parse version into number"},
        AnswerCase{"malformed_json", LocalHttpServer::ok("{\"version\": \"2.0\", "), "error", "",
                   "", "Error checking for updates: version = , date = , url = "},
        AnswerCase{"not_an_object", LocalHttpServer::ok("[\"2.0\"]"), "error", "", "",
                   "Error checking for updates: version = , date = , url = "},
        AnswerCase{"fields_of_the_wrong_type",
                   LocalHttpServer::ok(R"({"version": {"major": 2}, "build-date": [1],
                                           "url": null})"),
                   "error", "", "", "Error checking for updates: version = , date = , url = "},
        AnswerCase{"missing_url",
                   LocalHttpServer::ok(R"({"version": "2.0", "build-date": "2021-05-01"})"),
                   "error", "", "",
                   "Error checking for updates: version = 2.0, date = 2021-05-01, url = "},
        AnswerCase{"download_page_that_is_a_local_file",
                   LocalHttpServer::ok(R"({"version": "2.0", "build-date": "2021-05-01",
                                           "url": "file:///usr/bin/xterm"})"),
                   "error", "", "",
                   "Error checking for updates: the download page is not an HTTPS address: "
                   "file:///usr/bin/xterm"},
        AnswerCase{"http_server_error", LocalHttpServer::response(500, "{}"), "error", "", "",
                   "Error checking for updates: Error code: 401, error message: "},
        AnswerCase{"http_not_found", LocalHttpServer::response(404, "{}"), "error", "", "",
                   "Error checking for updates: Error code: 203, error message: "},
        AnswerCase{"oversized_answer",
                   LocalHttpServer::ok("{\"pad\": \"" + QByteArray(2 * 1024 * 1024, 'x') + "\"}"),
                   "error", "", "",
                   "Error checking for updates: Update answer is larger than 1048576 bytes"}),
    tessaly::test::caseName);

TEST_F(UpdateCheck, AsksForTheProductVersionHostAndSystem) {
    bridge->betas = true;
    server.route("/updates", answer("1.9"));
    const auto checker = makeChecker();
    checkOnce(*checker);

    ASSERT_EQ(server.requests().size(), 1);
    const QUrl target = server.requests()[0];
    EXPECT_EQ(target.path(), "/updates");
    const QUrlQuery query(target);
    QStringList keys;
    for (const auto& item : query.queryItems()) {
        keys.append(item.first);
    }
    // The order of the query items is checked, not only their presence; beta is there because
    // betas are included above.
    EXPECT_EQ(keys, QStringList({"product", "current", "host", "os", "beta"}));
    EXPECT_EQ(query.queryItemValue("product", QUrl::FullyDecoded), "Tessaly");
    EXPECT_EQ(query.queryItemValue("current", QUrl::FullyDecoded), "1.9");
    // Compared with the machine's own host name and system description.
    EXPECT_EQ(query.queryItemValue("host", QUrl::FullyDecoded), QHostInfo::localHostName());
    EXPECT_EQ(query.queryItemValue("os", QUrl::FullyDecoded).toStdString(),
              toolbox::system_description());
    EXPECT_EQ(query.queryItemValue("beta"), "1");
}

TEST_F(UpdateCheck, AsksWithoutBetaUnlessBetasAreIncluded) {
    server.route("/updates", answer("1.9"));
    const auto checker = makeChecker();
    checkOnce(*checker);

    ASSERT_EQ(server.requests().size(), 1);
    // Without betas the beta item is left out altogether rather than sent as 0.
    EXPECT_FALSE(QUrlQuery(server.requests()[0]).hasQueryItem("beta"));
}

TEST_F(UpdateCheck, AServiceThatNeverAnswersTimesOut) {
    // No route: the server takes the request and says nothing.
    const auto checker = makeChecker(200);
    const auto presenter = checkOnce(*checker);

    EXPECT_EQ(presenter->status(), "error");
    EXPECT_EQ(presenter->error(), kUserError);
    ASSERT_EQ(bridge->logged.size(), 1);
    EXPECT_THAT(bridge->logged[0].toStdString(),
                HasSubstr("Error checking for updates: Error code: 5, error message: "));
}

TEST_F(UpdateCheck, ASecondCheckWhileOneIsUnderWaySendsNothing) {
    server.route("/updates", answer("1.9"));
    const auto checker = makeChecker();
    const auto presenter = checker->presenter();
    presenter->startChecking();
    presenter->startChecking();
    // Both calls return at once; the second finds a check under way, so the status stays checking
    // and only one request reaches the server.
    EXPECT_EQ(presenter->status(), "checking");
    ASSERT_TRUE(waitForOutcomes());
    EXPECT_EQ(presenter->status(), "none");
    EXPECT_EQ(server.requests().size(), 1);

    // Once answered, the next check goes out again.
    presenter->startChecking();
    // Waits for a count of two, since outcomes still holds the first check's none.
    ASSERT_TRUE(waitForOutcomes(2));
    EXPECT_EQ(server.requests().size(), 2);
    // Both checks end in none because the server's 1.9 equals the bridge's version.
    EXPECT_THAT(outcomes, ElementsAre("none", "none"));
}

// A window about to show its first frame holds the request; releasing it sends it once.
TEST_F(UpdateCheck, AHeldRequestIsSentOnlyOnRelease) {
    server.route("/updates", answer("1.9"));
    const auto checker = makeChecker();
    // Held before the check starts, so startChecking must not send anything yet.
    checker->holdRequests();
    const auto presenter = checker->presenter();
    presenter->startChecking();
    // 200 ms gives an unheld request time to reach the loopback server.
    QTest::qWait(200);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(presenter->status(), "checking");

    checker->releaseRequests();
    ASSERT_TRUE(waitForOutcomes());
    EXPECT_EQ(server.requests().size(), 1);
    checker->releaseRequests();
    QTest::qWait(100);
    EXPECT_EQ(server.requests().size(), 1) << "a second release sends nothing more";
}

// The application may close while a check is under way.
TEST_F(UpdateCheck, ACheckerGoneMidRequestAnswersNothing) {
    auto checker = makeChecker();
    const auto presenter = checker->presenter();
    presenter->startChecking();
    // No route is set, so the server takes the request and never answers; the check is still open
    // when the checker is destroyed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, kDeadlineMs));
    // The test holds the presenter through a shared pointer, so it outlives the checker and can
    // still be read.
    checker.reset();
    // Gives any queued callback of the destroyed checker its chance to run before the
    // expectations.
    runDueTimers();

    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(presenter->status(), "checking");
}

TEST_F(UpdateCheck, FollowsRedirectionsRelativeAndAbsolute) {
    server.route("/updates", LocalHttpServer::redirect("/moved"));
    // This second redirection is absolute, to the server's own address; the first is relative.
    server.route("/moved", LocalHttpServer::redirect(server.address().toEncoded() + "/final"));
    server.route("/final", answer("2.0"));
    const auto checker = makeChecker();
    const auto presenter = checkOnce(*checker);

    EXPECT_EQ(presenter->status(), "free");
    QStringList paths;
    for (const QUrl& url : server.requests()) {
        paths.append(url.path());
    }
    EXPECT_EQ(paths, QStringList({"/updates", "/moved", "/final"}));
}

TEST_F(UpdateCheck, ARedirectionBackToAFollowedAddressFails) {
    // The first address is not among the followed ones, so the chain passes it once more.
    server.route("/updates", LocalHttpServer::redirect("/a"));
    server.route("/a", LocalHttpServer::redirect("/updates"));
    const auto checker = makeChecker();
    const auto presenter = checkOnce(*checker);

    EXPECT_EQ(presenter->status(), "error");
    ASSERT_EQ(bridge->logged.size(), 1);
    EXPECT_EQ(bridge->logged[0], QString::fromUtf8("Error checking for updates: \xD0\xA1yclic "
                                                   "redirection to: ") +
                                     server.address().toString() + "/a");
    // The requests are /updates, /a and /updates again; that third one's redirection to /a is the
    // repeat that fails, as the logged address shows.
    EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(UpdateCheck, AnEndlessChainOfRedirectionsIsCutShort) {
    server.route("/updates", LocalHttpServer::redirect("/r0"));
    // Routes /r0 to /r19 each lead one step further, so the chain is longer than the cut.
    for (int i = 0; i < 20; ++i) {
        server.route(QString("/r%1").arg(i),
                     LocalHttpServer::redirect("/r" + QByteArray::number(i + 1)));
    }
    const auto checker = makeChecker();
    const auto presenter = checkOnce(*checker);

    EXPECT_EQ(presenter->status(), "error");
    ASSERT_EQ(bridge->logged.size(), 1);
    EXPECT_EQ(bridge->logged[0],
              "Error checking for updates: Too many redirections, the last to: " +
                  server.address().toString() + "/r10");
    // One request for /updates plus one for each followed redirection; the logged /r10 and this
    // count agree for a limit of ten.
    EXPECT_EQ(server.requests().size(), 1 + NetworkRequest::kMaxRedirections);
}

TEST_F(UpdateCheck, RedirectionsLeadOnlyToHttps) {
    for (const char* target : {"http://example.invalid/updates", "file:///etc/passwd"}) {
        // Cleared each round, so the size check below sees only this round's entry.
        bridge->logged.clear();
        server.route("/updates", LocalHttpServer::redirect(target));
        const auto checker = makeChecker();
        const auto presenter = checkOnce(*checker);
        // Cleared so that the next round's checkOnce waits for its own outcome instead of
        // returning at once on this one.
        outcomes.clear();

        EXPECT_EQ(presenter->status(), "error");
        ASSERT_EQ(bridge->logged.size(), 1);
        EXPECT_EQ(bridge->logged[0],
                  QString("Error checking for updates: Insecure redirection to: ") + target);
    }
}

TEST_F(UpdateCheck, PlainHttpElsewhereThanThisMachineIsNeverAsked) {
    // Built directly with a plain-HTTP address that is not loopback; no server is involved.
    UpdateChecker checker(bridge, UpdateService{QUrl("http://example.invalid"), kDeadlineMs});
    checker.presenter()->startChecking();

    // Read with no wait after startChecking: the test expects the refusal to be immediate.
    EXPECT_EQ(checker.presenter()->status(), "error");
    ASSERT_EQ(bridge->logged.size(), 1);
    EXPECT_EQ(bridge->logged[0],
              "Error checking for updates: Update service address is not HTTPS: "
              "http://example.invalid");
}

TEST(UpdateService, ProductionIsHttpsOnTheBuildsHost) {
    EXPECT_EQ(UpdateService::production().address, QUrl("https://" TESSALY_UPDATE_HOST));
}

// laterDaysAgo sets lastChecked that many days back; reminded says whether updateFound must be
// emitted.
struct ReminderCase {
    std::string name;
    bool notify;
    std::optional<int> laterDaysAgo;  // none: never
    bool reminded;
};

void PrintTo(const ReminderCase& c, std::ostream* out) {
    *out << c.name;
}

class UpdateReminder : public UpdateCheck, public ::testing::WithParamInterface<ReminderCase> {};

TEST_P(UpdateReminder, RemindsWhenNotPutOffInTheLastSixDays) {
    const ReminderCase& c = GetParam();
    bridge->notify = c.notify;
    if (c.laterDaysAgo) {
        bridge->lastChecked = QDate::currentDate().addDays(-*c.laterDaysAgo);
    }
    server.route("/updates", answer("2.0"));
    const auto checker = makeChecker();
    // updateFound is the reminder, separate from foundUpdate, which the fixture records as an
    // outcome.
    QSignalSpy reminded(checker.get(), &UpdateChecker::updateFound);
    const auto presenter = checkOnce(*checker);

    EXPECT_EQ(presenter->status(), "free");
    // From the cases: seven days since the last put-off gives a reminder, six or zero days do not,
    // and reminders off suppress it even though a newer version is found.
    EXPECT_EQ(reminded.count(), c.reminded ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateReminder,
                         ::testing::Values(ReminderCase{"never_put_off", true, std::nullopt, true},
                                           ReminderCase{"put_off_a_week_ago", true, 7, true},
                                           ReminderCase{"put_off_six_days_ago", true, 6, false},
                                           ReminderCase{"put_off_today", true, 0, false},
                                           ReminderCase{"reminders_off", false, std::nullopt,
                                                        false}),
                         tessaly::test::caseName);

TEST_F(UpdateCheck, LaterStoresTodayAndClosesWithoutAnnouncingTheStatus) {
    server.route("/updates", answer("2.0"));
    const auto checker = makeChecker();
    const auto presenter = checkOnce(*checker);
    ASSERT_EQ(presenter->status(), "free");

    std::vector<std::string> seen;
    QObject::connect(presenter.get(), &UpdateCheckerPresenter::doLater,
                     [&] { seen.push_back("doLater"); });
    QObject::connect(presenter.get(), &UpdateCheckerPresenter::closed,
                     [&] { seen.push_back("closed"); });
    QObject::connect(presenter.get(), &UpdateCheckerPresenter::statusChanged,
                     [&] { seen.push_back("statusChanged"); });
    // later is expected to emit doLater and then closed, and to reset the status to unknown
    // without statusChanged.
    presenter->later();

    EXPECT_THAT(seen, ElementsAre("doLater", "closed"));
    EXPECT_EQ(presenter->status(), "unknown");
    // Today's date is stored as the put-off, which the reminder cases read back through
    // lastChecked.
    EXPECT_EQ(bridge->lastChecked, QDate::currentDate());
}

TEST_F(UpdateCheck, TheAutomaticCheckRunsWhenStillPending) {
    server.route("/updates", answer("1.9"));
    const auto checker = makeChecker();
    // Marks the automatic check as still wanted; the check is expected to clear it.
    auto_check_pending = true;
    // With a delay of 0 the check starts from the event loop while waitForOutcomes runs.
    checker->scheduleAutomaticCheck(0);

    ASSERT_TRUE(waitForOutcomes());
    EXPECT_FALSE(auto_check_pending);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(checker->presenter()->status(), "none");
}

TEST_F(UpdateCheck, TheAutomaticCheckDoesNothingOnceThePresenterIsTaken) {
    const auto checker = makeChecker();
    auto_check_pending = false;
    checker->scheduleAutomaticCheck(0);
    runDueTimers();

    // checks counts reads of includingBetas, which every started check makes, so zero shows that
    // no check began.
    EXPECT_EQ(bridge->checks, 0);
}

TEST_F(UpdateCheck, DisabledStopsTheAutomaticCheckButNotTheUsers) {
    bridge->disabled = true;
    server.route("/updates", answer("1.9"));
    const auto checker = makeChecker();
    auto_check_pending = true;
    checker->scheduleAutomaticCheck(0);
    runDueTimers();

    EXPECT_EQ(bridge->checks, 0);
    // The pending flag is cleared even though the disabled setting stopped the check.
    EXPECT_FALSE(auto_check_pending);

    // A check the user starts through the presenter still goes out while disabled.
    const auto presenter = checkOnce(*checker);
    EXPECT_EQ(presenter->status(), "none");
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(UpdateCheckerPresenter, StartsUnknownWithTheVersionItWasGiven) {
    auto bridge = std::make_shared<FakeBridge>();
    bridge->beta = true;
    // The address is never contacted here; the checker is only built to get its presenter.
    UpdateChecker checker(bridge, UpdateService{QUrl("http://127.0.0.1:9"), kDeadlineMs});
    const auto presenter = checker.presenter();

    EXPECT_EQ(presenter->appName(), "Tessaly");
    // A beta build shows its version with (beta) appended.
    EXPECT_EQ(presenter->versionCurrent(), "1.9 (beta)");
    EXPECT_EQ(presenter->status(), "unknown");
    EXPECT_EQ(presenter->error(), "");
    EXPECT_EQ(presenter->versionNew(), "");
    EXPECT_EQ(presenter->urlUpdate(), "");
}

TEST(UpdateCheckerPresenter, AnnouncesOnlyRealChanges) {
    UpdateCheckerPresenter presenter("Tessaly", "1.5.1");
    QSignalSpy error(&presenter, &UpdateCheckerPresenter::errorChanged);
    QSignalSpy status(&presenter, &UpdateCheckerPresenter::statusChanged);
    QSignalSpy version(&presenter, &UpdateCheckerPresenter::versionChanged);
    QSignalSpy url(&presenter, &UpdateCheckerPresenter::urlChanged);
    QSignalSpy check(&presenter, &UpdateCheckerPresenter::checkForUpdates);

    // Each setter is called twice with the same value; only the first call counts as a change.
    presenter.setError("boom");
    presenter.setError("boom");
    presenter.setVersionNew("2.0");
    presenter.setVersionNew("2.0");
    presenter.setUrlUpdate("https://x/");
    presenter.setUrlUpdate("https://x/");
    EXPECT_EQ(error.count(), 1);
    EXPECT_EQ(version.count(), 1);
    EXPECT_EQ(url.count(), 1);

    presenter.startChecking();
    presenter.startChecking();
    EXPECT_EQ(presenter.error(), "");
    EXPECT_EQ(presenter.status(), "checking");
    // startChecking cleared the error, which makes one more errorChanged; the status changed only
    // on the first call, yet checkForUpdates is emitted on each call.
    EXPECT_EQ(error.count(), 2);
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(check.count(), 2);

    // Written from QML as a property.
    EXPECT_TRUE(presenter.setProperty("error", "typed"));
    // setProperty returned true above only because error is a declared writable property (a
    // dynamic one gives false), and the getter now reads the new value.
    EXPECT_EQ(presenter.error(), "typed");
}

}  // namespace
