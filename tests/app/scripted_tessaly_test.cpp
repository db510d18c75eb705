// The real Tessaly program against a real pipe server in this process, as the plug-in would
// serve it: scripted label jobs, and the label window.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "envelope.h"
#include "fake_plugin.h"
#include "local_socket_server.h"
#include "socket_folder_posix.h"
#include "tessaly_process.h"
#include "wait_until.h"

namespace {

using tessaly::test::TessalyProcess;
using ::testing::ContainsRegex;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

std::string uniquePipeName() {
    static int counter = 0;
    return "tessaly_app_test_" + std::to_string(QCoreApplication::applicationPid()) + "_" +
           std::to_string(counter++);
}

// The plug-in's job handler, answering with a FakePlugin handler and keeping what came in.
class RecordingJob : public fxpipe::IServerCallback {
public:
    explicit RecordingJob(tessaly::test::FakePlugin::Handler handler)
        : handler_(std::move(handler)) {}

    std::string process_MessageFromClient(const std::string& message) override {
        const fxpipe::Bottle_Request request = fxpipe::unpack_Request(message);
        {
            std::lock_guard<std::mutex> guard(lock_);
            requests_.push_back(request);
        }
        return handler_(request);
    }

    std::vector<fxpipe::Bottle_Request::DataCase> kinds() const {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<fxpipe::Bottle_Request::DataCase> result;
        for (const fxpipe::Bottle_Request& r : requests_) {
            result.push_back(r.data_case());
        }
        return result;
    }

    std::vector<fxpipe::Bottle_Request> requests() const {
        std::lock_guard<std::mutex> guard(lock_);
        return requests_;
    }

private:
    tessaly::test::FakePlugin::Handler handler_;
    mutable std::mutex lock_;
    std::vector<fxpipe::Bottle_Request> requests_;
};

struct JobRun {
    tessaly::test::TessalyRun tessaly;
    std::string serverEnd;  // "client_exited", or "error:" and the text
    QString log;            // application.txt
};

// Starts Tessaly for `script`, serves it on a thread until the conversation ends, and waits
// for both with deadlines. A null script shows the label window instead (offscreen), and
// `whileRunning` is then called on a thread of its own with Tessaly's process id and a reader
// of its log so far, to end it.
JobRun runJob(
    const QString& script, RecordingJob& job,
    const std::function<void(qint64 pid, const std::function<QString()>& log)>& whileRunning = {}) {
    TessalyProcess tessaly;
    if (script.isNull()) {
        tessaly.environment().insert("QT_QUICK_BACKEND", "software");
        // The scene starts an update check, which a proxy that refuses keeps on this machine.
        tessaly.environment().insert("https_proxy", "http://127.0.0.1:9");
    } else {
        tessaly.withoutDisplay();  // a scripted job needs none
        tessaly.environment().insert("TESSALY_SCRIPT", script);
    }
    // Both ends must find the pipe in the same private folder, while Tessaly's temporary
    // folder (and log) stays the test's own.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    tessaly.environment().insert("XDG_RUNTIME_DIR", runtime.path());
    const std::string name = uniquePipeName();
    // Tessaly connects once, without retrying; the plug-in has its pipe long before that, but
    // here the server only starts once Tessaly runs, and a busy machine can let Tessaly win.
    std::string socketFile;
    EXPECT_EQ(fxpipe::posix::find_SocketFile(fxpipe::make_PipePath(name), true, socketFile), 0);
    tessaly.startOnceExists(QString::fromStdString(socketFile));

    std::unique_ptr<fxpipe::ChildProcess> child;
    std::future<std::string> served;
    std::future<void> watched;
    tessaly::test::TessalyRun run =
        tessaly.run({"--pipe=" + QString::fromStdString(name)}, [&](qint64 pid) {
            // QProcess collects this child; the server only looks whether it still runs.
            child = std::make_unique<fxpipe::ChildProcess>(static_cast<fxpipe::ProcessHandle>(pid),
                                                           static_cast<std::uint32_t>(pid));
            served = std::async(std::launch::async, [&] {
                // As in the plug-in's run, the server (and the pipe) goes when the conversation
                // ends: Tessaly's close line returns only once the pipe is closed.
                fxpipe::LocalSocketServerImpl server(name, job);
                try {
                    server.connect(child.get());
                } catch (const fxpipe::client_exited&) {
                    return std::string("client_exited");
                } catch (const std::exception& e) {
                    return "error:" + std::string(e.what());
                }
            });
            if (whileRunning) {
                watched = std::async(std::launch::async, [&whileRunning, &tessaly, pid] {
                    whileRunning(pid, [&tessaly] { return tessaly.logText("application.txt"); });
                });
            }
        });
    if (watched.valid()) {
        watched.wait();
    }
    // Tessaly has ended (or was killed at its deadline), so the server's read has failed too.
    JobRun result{run, "no server", tessaly.logText("application.txt")};
    if (served.valid()) {
        if (served.wait_for(std::chrono::seconds(20)) == std::future_status::ready) {
            result.serverEnd = served.get();
        } else {
            ADD_FAILURE() << "the server did not end";
            std::abort();  // a thread blocked on a dead pipe cannot be joined
        }
    }
    // QProcess has collected the child; the handle must not be waited for again.
    if (child) {
        child->processHandle = fxpipe::kNoProcess;
    }
    return result;
}

QJsonObject onlyLine(const QByteArray& out) {
    EXPECT_EQ(out.count('\n'), 1) << out.toStdString();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(out.trimmed(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out.toStdString();
    return document.object();
}

TEST(ScriptedTessaly, CommitsTheJobOverThePipe) {
    RecordingJob job(tessaly::test::sensiblePlugin(300));
    const JobRun run = runJob("top=100mm; bottom=80mm; align=middle; commit", job);

    ASSERT_TRUE(run.tessaly.finished);
    EXPECT_EQ(run.tessaly.exitCode, 0) << run.tessaly.err.toStdString();
    EXPECT_EQ(run.serverEnd, "client_exited");
    EXPECT_THAT(job.kinds(),
                ElementsAre(fxpipe::Bottle_Request::kInfo, fxpipe::Bottle_Request::kParams,
                            fxpipe::Bottle_Request::kParams, fxpipe::Bottle_Request::kParams,
                            fxpipe::Bottle_Request::kParams, fxpipe::Bottle_Request::kDone));
    const fxpipe::RequestParams last = job.requests()[4].params();
    EXPECT_NEAR(last.diametertop(), 100 * 72 / 25.4, 1e-9);
    EXPECT_NEAR(last.diameterbottom(), 80 * 72 / 25.4, 1e-9);
    EXPECT_EQ(last.alignment(), fxpipe::Middle);

    const QJsonObject result = onlyLine(run.tessaly.out);
    EXPECT_EQ(result.value("committed").toBool(), true);
    EXPECT_EQ(result.value("flat").toBool(), false);
    EXPECT_NEAR(result.value("circumference").toDouble(), 3.14159265358979 * 100 * 72 / 25.4, 1e-6);
    EXPECT_EQ(result.value("error").toString(), "");
    // The log went to standard error, leaving standard output to the result.
    EXPECT_THAT(run.tessaly.err.toStdString(), HasSubstr("App is closing"));
    // Nothing is drawn, so the OpenGL driver is not even loaded.
    EXPECT_THAT(run.tessaly.err.toStdString(),
                HasSubstr("GPUBlacklist: a scripted job draws nothing, the OpenGL driver is not "
                          "probed"));
    EXPECT_THAT(run.tessaly.err.toStdString(), Not(HasSubstr("Hardware OpenGL specs")));
}

TEST(ScriptedTessaly, CancelClosesTheConversationWithoutADoneRequest) {
    RecordingJob job(tessaly::test::sensiblePlugin(300));
    const JobRun run = runJob("bottom=3in cancel", job);

    ASSERT_TRUE(run.tessaly.finished);
    EXPECT_EQ(run.tessaly.exitCode, 1);
    EXPECT_EQ(run.serverEnd, "client_exited");
    EXPECT_THAT(job.kinds(),
                ElementsAre(fxpipe::Bottle_Request::kInfo, fxpipe::Bottle_Request::kParams,
                            fxpipe::Bottle_Request::kParams));
    EXPECT_EQ(onlyLine(run.tessaly.out).value("committed").toBool(), false);
}

TEST(ScriptedTessaly, AMalformedScriptIsRefusedAndTheJobReverted) {
    RecordingJob job(tessaly::test::sensiblePlugin(300));
    const JobRun run = runJob("top=10 furlongs commit", job);

    ASSERT_TRUE(run.tessaly.finished);
    EXPECT_EQ(run.tessaly.exitCode, 2);
    EXPECT_EQ(run.serverEnd, "client_exited");
    EXPECT_TRUE(job.kinds().empty());
    EXPECT_TRUE(run.tessaly.out.isEmpty());
    EXPECT_THAT(run.tessaly.err.toStdString(),
                HasSubstr("ERROR: TESSALY_SCRIPT refused: unknown entry 'furlongs'"));
}

TEST(ScriptedTessaly, AnAbsurdDiameterIsRefusedBeforeAnyIsSent) {
    for (const QString& script :
         {QString("bottom=60mm top=-80mm commit"), QString("bottom=60mm top=0 commit"),
          QString("top=80mm bottom=100001mm commit"), QString("top=80mm bottom=1e9 commit")}) {
        RecordingJob job(tessaly::test::sensiblePlugin(300));
        const JobRun run = runJob(script, job);

        ASSERT_TRUE(run.tessaly.finished) << script.toStdString();
        EXPECT_EQ(run.tessaly.exitCode, 2) << script.toStdString();
        // Only the starting cone was previewed, and the job is cancelled.
        EXPECT_THAT(job.kinds(),
                    ElementsAre(fxpipe::Bottle_Request::kInfo, fxpipe::Bottle_Request::kParams));
        EXPECT_THAT(run.tessaly.err.toStdString(),
                    HasSubstr("ERROR: TESSALY_SCRIPT refused: a diameter must be greater than 0 "
                              "and at most 100 m"));
    }
}

// The plug-in's side fails in the middle of the job and closes the pipe: Tessaly reports the
// broken exchange, commits nothing, and still ends normally.
TEST(ScriptedTessaly, APluginThatGoesAwayLeavesAnErrorAndNoCommit) {
    auto good = tessaly::test::sensiblePlugin(300);
    RecordingJob job([&](const fxpipe::Bottle_Request& request) -> std::string {
        if (request.data_case() == fxpipe::Bottle_Request::kParams &&
            request.params().diametertop() > 200) {
            throw std::runtime_error("the host refused");
        }
        return good(request);
    });
    const JobRun run = runJob("top=5in commit", job);

    ASSERT_TRUE(run.tessaly.finished);
    EXPECT_EQ(run.tessaly.exitCode, 1);
    EXPECT_EQ(run.serverEnd, "error:the host refused");
    const QJsonObject result = onlyLine(run.tessaly.out);
    EXPECT_EQ(result.value("committed").toBool(), false);
    EXPECT_THAT(result.value("error").toString().toStdString(),
                HasSubstr("Error sending cone parameters to Illustrator."));
}

// The label window, shown offscreen by the real program: before anyone touches it, its scene
// asks for the artwork and has the plug-in preview the starting cone. Nothing on that screen
// can be clicked from here, so the test then ends the program.
TEST(TessalyLabelWindow, ItsSceneAsksForTheArtworkAndPreviewsTheStartingCone) {
    RecordingJob job(tessaly::test::sensiblePlugin(300));
    bool shown = false;
    const JobRun run = runJob(QString(), job, [&](qint64 pid, const std::function<QString()>& log) {
        shown = tessaly::test::waitUntil([&] {
            const QString text = log();
            return job.kinds().size() >= 2 && text.contains("Main window is shown") &&
                   (text.contains("GPU workaround") || text.contains("GPUBlacklist"));
        });
        ::kill(static_cast<pid_t>(pid), SIGTERM);
    });

    EXPECT_NE(run.serverEnd, "no server");
    ASSERT_THAT(job.kinds(),
                ElementsAre(fxpipe::Bottle_Request::kInfo, fxpipe::Bottle_Request::kParams));
    const fxpipe::RequestParams start = job.requests()[1].params();
    EXPECT_DOUBLE_EQ(start.diameterbottom(), 300 / 3.1415);
    EXPECT_DOUBLE_EQ(start.diametertop(), 1.2 * (300 / 3.1415));
    EXPECT_EQ(start.alignment(), fxpipe::Top);
    // The scenes ran cleanly: no QML warning reached the log.
    EXPECT_THAT(run.log.toStdString(), Not(HasSubstr("qrc:/")));
    // The refused update check is the one error such a run may log.
    QString errors;
    for (const QString& line : run.log.split('\n')) {
        if (line.contains("ERROR") && !line.contains("Error checking for updates")) {
            errors += line + '\n';
        }
    }
    EXPECT_EQ(errors.toStdString(), "");
    // The OpenGL driver was probed, by the helper program, only once the window showed its
    // first frame, and the selection logged its choice as ever.
    EXPECT_TRUE(shown) << run.log.toStdString();
    const std::string log = run.log.toStdString();
    EXPECT_THAT(log, ContainsRegex("Main window is shown\n(.*\n)*.*Hardware OpenGL specs:"));
    EXPECT_THAT(log, ContainsRegex("(No GPU workaround is required|Applying GPU workaround)"));
}

// The editor dies at some moment of the label window's start: while the scene loads and its
// request for the artwork waits for an answer (0), while the starting cone waits for its
// preview (1), or once the window waits for its user (2). Each time the window notices at once
// and closes cleanly, saying why, even though the console it writes to has no reader any more.
class TessalyLabelWindowHostDies : public ::testing::TestWithParam<int> {};

TEST_P(TessalyLabelWindowHostDies, WindowClosesAndSaysWhy) {
    TessalyProcess tessaly;
    tessaly.environment().insert("QT_QPA_PLATFORM", "offscreen");
    tessaly.environment().insert("QT_QUICK_BACKEND", "software");
    tessaly.environment().insert("https_proxy", "http://127.0.0.1:9");
    QTemporaryDir runtime;
    tessaly.environment().insert("XDG_RUNTIME_DIR", runtime.path());

    QProcess host;
    host.setProcessEnvironment(tessaly.environment());
    host.start(HOST_PEER, {TESSALY_EXECUTABLE, QString::fromStdString(uniquePipeName()),
                           QString::number(GetParam())});
    ASSERT_TRUE(host.waitForReadyRead(20000));
    const pid_t pid = static_cast<pid_t>(host.readLine().trimmed().toInt());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(host.waitForFinished(30000));
    // Tessaly's console, as far as the host relayed it.
    const std::string console = host.readAllStandardError().toStdString();
    EXPECT_EQ(host.exitCode(), 0) << console;

    // Gone, or a zombie nobody has collected yet: either way it has ended.
    const auto ended = [pid] {
        QFile stat(QString("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) {
            return true;
        }
        const QByteArray text = stat.readAll();
        return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
    };
    const bool closed = tessaly::test::waitUntil(ended, std::chrono::seconds(15));
    if (!closed) {
        ::kill(pid, SIGKILL);
    }
    EXPECT_TRUE(closed) << "the label window outlived its host";
    // The last line is written on the program's way out: it ended by itself, not by a signal.
    const std::string log = tessaly.logText("application.txt").toStdString();
    EXPECT_THAT(log, HasSubstr("WARNING: Illustrator has closed the connection; the label "
                               "window closes"))
        << console;
    EXPECT_THAT(log, HasSubstr("App is closing")) << console;
}

INSTANTIATE_TEST_SUITE_P(AnswersBeforeDying, TessalyLabelWindowHostDies,
                         ::testing::Values(0, 1, 2));

}  // namespace
