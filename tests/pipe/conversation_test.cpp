// The server and the client in two processes: the test is the server (the plug-in's side),
// pipe_peer is the client (the application's side).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "local_socket_server.h"
#include "peer_script.h"
#include "pipe_test_support.h"
#include "server_connection.h"

namespace fxpipe::test {
namespace {

using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

struct HandlerFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string echo(const std::string& message) {
    if (message == "explode")
        throw HandlerFault("the handler failed");
    if (message == "say nothing")
        return "";
    return "echo:" + message;
}

class Conversation : public ::testing::Test {
protected:
    // Starts the peer with `steps` against `peerName`, serves it under `serverName` on a
    // thread, and returns how the server's run ended. The server object is gone by then.
    std::string converse(const std::vector<std::string>& steps, const std::string& serverName,
                         const std::string& peerName) {
        std::vector<std::string> arguments = {"--pipe=" + peerName, "--report=" + report};
        arguments.insert(arguments.end(), steps.begin(), steps.end());
        std::unique_ptr<ChildProcess> child = start_ChildProcess(PIPE_PEER, arguments, "");
        Background server([&] {
            LocalSocketServerImpl impl(serverName, callback);
            impl.connect(child.get());
        });
        return server.outcome(child->processId);
    }

    std::string converse(const std::vector<std::string>& steps) {
        return converse(steps, name, name);
    }

    TempDir dir;
    std::string name = uniquePipeName();
    std::string report = dir.file("report");
    RecordingCallback callback{echo};
};

TEST_F(Conversation, AnswersEachRequestAndEndsOnTheExactCloseLine) {
    // The server is given the full path and the client the bare name: the same pipe.
    const std::string outcome = converse(
        {"connect", "request:hello", "request:#!child:close\n", "request:say nothing", "close"},
        kPipePrefix + name, name);

    EXPECT_EQ(outcome, "client_exited");
    EXPECT_THAT(callback.messages(), ElementsAre("hello", "#!child:close\n", "say nothing"));
    const std::vector<std::string> lines = peerReport(report);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 4),
                ElementsAre("connected", "answer:echo:hello", "answer:echo:#!child:close\\n",
                            "answer:#!send:nothing"));
    // The close request has no answer: it returns once the server has let go of the pipe.
    EXPECT_THAT(lines[4], AnyOf("closed:", "closed-error:receive_MessageFromServer:Broken pipe"));
    EXPECT_FALSE(pipeExists(name));
}

TEST_F(Conversation, CarriesMessagesOfAnySizeWholeBothWays) {
    // Around the piece size, the three-piece message, and the largest message taken, far
    // beyond any socket buffer.
    const std::vector<std::size_t> sizes = {1, 4095, 4096, 4097, 10000, kMaxMessageSize};
    callback.answerWith(
        [](const std::string& message) { return std::string(message.rbegin(), message.rend()); });
    std::vector<std::string> steps = {"connect"};
    std::vector<std::string> expected = {"connected"};
    for (std::size_t size : sizes) {
        steps.push_back("request-size:" + std::to_string(size));
        const std::string sent = patternOfSize(size);
        expected.push_back("answer-size:" + fingerprint(std::string(sent.rbegin(), sent.rend())));
    }
    steps.push_back("close");

    EXPECT_EQ(converse(steps), "client_exited");
    const std::vector<std::string> received = callback.messages();
    ASSERT_EQ(received.size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i)
        EXPECT_TRUE(received[i] == patternOfSize(sizes[i]))
            << "message of " << sizes[i] << " bytes";
    std::vector<std::string> lines = peerReport(report);
    ASSERT_GE(lines.size(), expected.size());
    lines.resize(expected.size());
    EXPECT_THAT(lines, ElementsAreArray(expected));
}

TEST_F(Conversation, AMessageLargerThanTheLimitEndsTheConversationUnread) {
    // Sixteen times the limit: the server gives up once the limit is crossed.
    const std::string outcome =
        converse({"connect", "request-size:" + std::to_string(16 * kMaxMessageSize)});

    EXPECT_EQ(outcome.rfind("error:ReadFile failed with error: " +
                                std::to_string(MESSAGE_TOO_LONG_ERROR) + ", read: ",
                            0),
              0u)
        << outcome;
    const std::size_t read = std::stoul(outcome.substr(outcome.rfind(' ') + 1));
    EXPECT_GT(read, kMaxMessageSize);
    EXPECT_LE(read, kMaxMessageSize + kChunkSize);
    EXPECT_TRUE(callback.messages().empty());
    EXPECT_THAT(peerReport(report),
                ElementsAre("connected", "error:receive_MessageFromServer:Broken pipe", "end"));
}

TEST_F(Conversation, AnAnswerLargerThanTheLimitIsRefusedByTheClient) {
    callback.answerWith([](const std::string& message) {
        return message == "big" ? std::string(kMaxMessageSize + 1, 'x') : "echo:" + message;
    });
    // The client gives up on the whole conversation: what follows is never taken as answers.
    EXPECT_EQ(
        converse({"connect", "request:big", "request:after"}),
        "error:ReadFile failed with error: " + std::to_string(BROKEN_PIPE_ERROR) + ", read: 0\n");
    EXPECT_THAT(callback.messages(), ElementsAre("big"));
    EXPECT_THAT(peerReport(report),
                ElementsAre("connected",
                            "error:receive_MessageFromServer:Message too long, more than 1048576 "
                            "bytes",
                            "answer:", "end"));
}

TEST_F(Conversation, EmptyMessageGetsNoAnswer) {
    EXPECT_EQ(converse({"raw-connect", "send:", "request:after", "close"}), "client_exited");
    EXPECT_THAT(callback.messages(), ElementsAre("after"));
    const std::vector<std::string> lines = peerReport(report);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "answer:echo:after");
}

TEST_F(Conversation, ClientThatEndsWhileConnectedIsABrokenPipe) {
    EXPECT_EQ(
        converse({"connect", "request:one", "exit:0"}),
        "error:ReadFile failed with error: " + std::to_string(BROKEN_PIPE_ERROR) + ", read: 0\n");
    EXPECT_THAT(callback.messages(), ElementsAre("one"));
}

TEST_F(Conversation, HandlerExceptionLeavesConnectAndReleasesThePipe) {
    std::string outcome;
    {
        std::vector<std::string> arguments = {"--pipe=" + name, "--report=" + report, "connect",
                                              "request:explode"};
        std::unique_ptr<ChildProcess> child = start_ChildProcess(PIPE_PEER, arguments, "");
        Background server([&] {
            LocalSocketServerImpl impl(name, callback);
            try {
                impl.connect(child.get());
            } catch (const HandlerFault& e) {
                throw std::logic_error(std::string("handler fault: ") + e.what());
            }
        });
        outcome = server.outcome(child->processId);
    }
    EXPECT_EQ(outcome, "other:handler fault: the handler failed");
    EXPECT_FALSE(pipeExists(name));
    // The client was still waiting for its answer when the server went away.
    EXPECT_THAT(peerReport(report),
                ElementsAre("connected", "error:receive_MessageFromServer:Broken pipe", "end"));
}

TEST_F(Conversation, OnlyTheStartedChildIsServed) {
    const std::string go = dir.file("go");
    std::vector<std::string> arguments = {"--pipe=" + name, "--report=" + report, "wait-file:" + go,
                                          "connect",        "request:mine",       "close"};
    std::unique_ptr<ChildProcess> child = start_ChildProcess(PIPE_PEER, arguments, "");
    Background server([&] {
        LocalSocketServerImpl impl(name, callback);
        impl.connect(child.get());
    });

    // This test process is a client the server did not start.
    std::unique_ptr<IServerConnection> intruder;
    // Until the server has made its pipe, there is none to find.
    const std::optional<std::string> failure =
        retryUntil([&] { intruder = create_ServerConnection(name); },
                   [](const std::string& text) {
                       return text == "connect_server:Could not open pipe. GLE=2\n";
                   },
                   kDeadline);
    if (failure) {
        // Windows: the server can drop the intruder between its opening the pipe and setting
        // its end to message mode, which is a refusal all the same.
        EXPECT_EQ(*failure, "connect_server:SetNamedPipeHandleState failed. GLE=233\n");
    } else {
        std::string answer = "(none)";
        try {
            answer = intruder->request("intruder");
        } catch (const std::runtime_error& e) {
            answer = e.what();
        }
        EXPECT_THAT(answer, AnyOf("", "receive_MessageFromServer:Broken pipe"));
    }

    touch(go);
    EXPECT_EQ(server.outcome(child->processId), "client_exited");
    EXPECT_THAT(callback.messages(), ElementsAre("mine"));
    const std::vector<std::string> lines = peerReport(report);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "answer:echo:mine");
}

TEST_F(Conversation, NameInUseIsRefusedUnderEitherForm) {
    const std::string go = dir.file("go");
    std::vector<std::string> arguments = {"--pipe=" + name, "--report=" + report, "wait-file:" + go,
                                          "connect", "close"};
    std::unique_ptr<ChildProcess> child = start_ChildProcess(PIPE_PEER, arguments, "");
    Background first([&] {
        LocalSocketServerImpl impl(name, callback);
        impl.connect(child.get());
    });
    ASSERT_TRUE(waitUntil([&] { return pipeExists(name); }, kDeadline));

    for (const std::string& again : {name, kPipePrefix + name}) {
        ChildProcess nobody(kNoProcess, 0);
        LocalSocketServerImpl second(again, callback);
        EXPECT_THAT(outcomeOf([&] { second.connect(&nobody); }),
                    AnyOf("error:connect:CreateNamedPipe: Error " +
                              std::to_string(NAME_IN_USE_ERROR) + "\n",
                          "error:connect:CreateNamedPipe: Error " +
                              std::to_string(NAME_IN_USE_ERROR_TOO) + "\n"));
    }
    // The refused servers leave the first one's pipe alone.
    touch(go);
    EXPECT_EQ(first.outcome(child->processId), "client_exited");
    const std::vector<std::string> lines = peerReport(report);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 2),
                ElementsAre("waited", "connected"));
}

// A client looking for the pipe while the server creates it finds no pipe yet or one that
// takes it: never a name that refuses the connection, which a client could not tell from a
// dead server.
TEST(PipeCreation, ClientsRacingItFindNoPipeYetOrOneThatAccepts) {
    for (int round = 0; round < 20; ++round) {
        TempDir dir;
        const std::string name = uniquePipeName();
        const std::string go = dir.file("go");
        std::unique_ptr<ChildProcess> child = start_ChildProcess(
            PIPE_PEER, {"--pipe=" + name, "wait-file:" + go, "connect", "close"}, "");
        RecordingCallback callback(echo);

        std::vector<std::string> refusals;
        bool found = false;
        // Knocks without pause, to meet the pipe at every stage of its making.
        std::thread racer([&] {
            waitUntil(
                [&] {
                    try {
                        create_ServerConnection(name);
                        found = true;
                    } catch (const std::runtime_error& e) {
                        const std::string text = e.what();
                        // A Windows pipe takes the open and then lets the stranger go before
                        // it can set up its end: the pipe was there and accepting.
                        if (text.rfind("connect_server:SetNamedPipeHandleState", 0) == 0)
                            found = true;
                        else if (text != "connect_server:Could not open pipe. GLE=2\n")
                            refusals.push_back(text);
                    }
                    return found;
                },
                kDeadline, std::chrono::milliseconds(0));
        });
        // The racer is already knocking when the server starts.
        std::this_thread::yield();
        Background server([&] {
            LocalSocketServerImpl impl(name, callback);
            impl.connect(child.get());
        });
        racer.join();
        touch(go);

        EXPECT_EQ(server.outcome(child->processId), "client_exited");
        EXPECT_TRUE(found);
        EXPECT_THAT(refusals, ::testing::IsEmpty()) << "round " << round;
        if (!refusals.empty())
            break;
    }
}

TEST(Client, ThatComesBeforeTheServerFailsWithFileNotFound) {
    EXPECT_EQ(outcomeOf([] { create_ServerConnection(uniquePipeName()); }),
              "error:connect_server:Could not open pipe. GLE=2\n");
}

TEST(Client, UnconnectedNeitherWritesNorReads) {
    ServerConnection connection(uniquePipeName());
    EXPECT_EQ(connection.request("hello"), "");

    LocalSocketClientImpl client(uniquePipeName());
    client.send_MessageToServer("hello");
    EXPECT_EQ(client.receive_MessageFromServer(), "");
}

}  // namespace
}  // namespace fxpipe::test
