#include "http/TConnectionHandler.h"

#include "http/TCustomIpClient.h"
#include "http/fixtures/TExpectedAnswers.h"
#include "http/fixtures/THandlerServer.h"
#include "http/fixtures/TRawConnection.h"
#include "http/fixtures/TTempFolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Stands in for the training data response: a line that counts the answers, ended by the empty
// line, and the connection left open, as that response does.
THandlerServer::TTrainingResponder CountedTrainingAnswers() {
    return [count = std::make_shared<std::atomic<int>>(0)](std::string& answer) {
        answer += "training;" + std::to_string(++*count) + "\r\n\r\n";
    };
}

// Head limits and time limit as a hostile or idle client meets them. The time limit is short so
// that the tests do not wait long; every request that is meant to be answered is sent at once.
TReadLimits ShortHeadTimeout() {
    TReadLimits limits;
    limits.HeadTimeout = std::chrono::milliseconds(500);
    return limits;
}

} // namespace

class TConnectionHandlerTest : public ::testing::Test {
protected:
    TConnectionHandlerTest() {
        FRoot.WriteFile("index.html", "<p>home</p>\n");
        FRoot.WriteFile("a.txt", "A");
        FRoot.WriteFile("b.txt", "B");
        FRoot.WriteFile("Crosstrainer/index.html", "<p>trainer</p>\n");
    }

    TTempFolder FRoot;
};

TEST_F(TConnectionHandlerTest, TheLastGetLineOfTheHeadDecidesTheAnswer) {
    THandlerServer server(FRoot.Path() + "/");
    struct TCase {
        std::string Name;
        std::string Request;
        TAfterRequest After;
        std::vector<TRecordedLine> Log;
        std::string Answer;
    };
    const auto open = TAfterRequest::KeepOpen;
    const auto closed = TAfterRequest::ShutdownSending;
    const TCase cases[] = {
        {"well-formed with header lines",
         "GET /Crosstrainer/index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n",
         open,
         {PathLine("/Crosstrainer/index.html")},
         Ok + "<p>trainer</p>\r\n\r\n"},
        {"root", "GET / HTTP/1.1\r\n\r\n", open, {PathLine("/")}, Ok + "<p>home</p>\r\n\r\n"},
        {"query part kept",
         "GET /a.txt?v=2 HTTP/1.1\r\n\r\n",
         open,
         {PathLine("/a.txt?v=2"), MissingLine("/a.txt?v=2")},
         ""},
        {"no HTTP in the line", "GET /a.txt\r\n\r\n", open, {PathLine(""), MissingLine("")}, ""},
        {"HTTP inside the path",
         "GET /xHTTP.html HTTP/1.1\r\n\r\n",
         open,
         {PathLine("/")},
         Ok + "<p>home</p>\r\n\r\n"},
        {"lower-case get", "get /a.txt HTTP/1.1\r\n\r\n", open, {MissingLine("")}, ""},
        {"POST", "POST /a.txt HTTP/1.1\r\nContent-Length: 0\r\n\r\n", open, {MissingLine("")}, ""},
        {"HEAD", "HEAD /a.txt HTTP/1.1\r\n\r\n", open, {MissingLine("")}, ""},
        {"two GET lines",
         "GET /a.txt HTTP/1.1\r\nGET /b.txt HTTP/1.1\r\n\r\n",
         open,
         {PathLine("/a.txt"), PathLine("/b.txt")},
         Ok + "B"},
        {"GET line after a header line",
         "Host: x\r\nGET /b.txt HTTP/1.1\r\n\r\n",
         open,
         {PathLine("/b.txt")},
         Ok + "B"},
        {"header line of several kilobytes",
         "GET /a.txt HTTP/1.1\r\nCookie: " + std::string(8'000, 'c') + "\r\n\r\n",
         open,
         {PathLine("/a.txt")},
         Ok + "A"},
        {"a second request is not read",
         "GET /a.txt HTTP/1.1\r\n\r\nGET /b.txt HTTP/1.1\r\n\r\n",
         open,
         {PathLine("/a.txt")},
         Ok + "A"},
        {"peer stops sending before the empty line",
         "GET /a.txt HTTP/1.1\r\nHost: x\r\n",
         closed,
         {PathLine("/a.txt")},
         Ok + "A"},
        {"peer stops sending in the middle of the GET line",
         "GET /b.txt HTTP/1.1",
         closed,
         {PathLine("/b.txt")},
         Ok + "B"},
        {"peer stops sending without a request", "", closed, {MissingLine("")}, ""},
    };
    for (const auto& c : cases) {
        const auto before = server.Log().Size();
        EXPECT_EQ(Exchange(server.Port(), c.Request, c.After), c.Answer) << c.Name;
        EXPECT_EQ(server.Log().LinesFrom(before), c.Log) << c.Name;
    }
}

TEST_F(TConnectionHandlerTest, ConnectionClosedAtOnceIsLoggedAsAMissingFileOnly) {
    THandlerServer server(FRoot.Path() + "/");
    TRawConnection(server.Port()).Close();

    ASSERT_TRUE(server.Log().WaitForSize(1));
    // A "Pfad: " line would have come before this one.
    EXPECT_EQ(server.Log().Lines(), std::vector{MissingLine("")});
}

TEST_F(TConnectionHandlerTest, DotMcPathsGoToTheTrainingDataResponse) {
    FRoot.WriteFile("data.MC", "a file");
    THandlerServer server(FRoot.Path() + "/", {}, CountedTrainingAnswers());

    EXPECT_EQ(Exchange(server.Port(), "GET /data.mc?t=5 HTTP/1.1\r\n\r\n"), "training;1\r\n\r\n");
    EXPECT_EQ(Exchange(server.Port(), "GET /x/.mc/y.txt HTTP/1.1\r\n\r\n"), "training;2\r\n\r\n");
    // Training data needs no document root.
    EXPECT_EQ(server.DocumentRootReads(), 0);
    // Upper and lower case are told apart.
    EXPECT_EQ(Exchange(server.Port(), "GET /data.MC HTTP/1.1\r\n\r\n"), Ok + "a file");
    // Only the last GET line counts, here too.
    EXPECT_EQ(Exchange(server.Port(), "GET /data.mc HTTP/1.1\r\nGET /a.txt HTTP/1.1\r\n\r\n"),
              Ok + "A");
    EXPECT_EQ(Exchange(server.Port(), "GET /a.txt HTTP/1.1\r\nGET /data.mc HTTP/1.1\r\n\r\n"),
              "training;3\r\n\r\n");
    EXPECT_EQ(server.Log().Lines(),
              (std::vector{PathLine("/data.mc?t=5"), PathLine("/x/.mc/y.txt"), PathLine("/data.MC"),
                           PathLine("/data.mc"), PathLine("/a.txt"), PathLine("/a.txt"),
                           PathLine("/data.mc")}));
}

TEST_F(TConnectionHandlerTest, AnEmptyTrainingAnswerLeavesTheRequestUnanswered) {
    FRoot.WriteFile("data.mc", "a file");
    THandlerServer server(FRoot.Path() + "/", {}, [](std::string&) {});

    EXPECT_EQ(Exchange(server.Port(), "GET /data.mc HTTP/1.1\r\n\r\n"), "");
    EXPECT_EQ(server.Log().Lines(), std::vector{PathLine("/data.mc")});
}

TEST_F(TConnectionHandlerTest, WithoutATrainingDataResponseDotMcPathsAreFiles) {
    FRoot.WriteFile("data.mc", "a file");
    THandlerServer server(FRoot.Path() + "/");

    EXPECT_EQ(Exchange(server.Port(), "GET /data.mc HTTP/1.1\r\n\r\n"), Ok + "a file");
}

TEST_F(TConnectionHandlerTest, EveryFileRequestReadsTheDocumentRootOnce) {
    TTempFolder other;
    other.WriteFile("a.txt", "other A");
    THandlerServer server(FRoot.Path() + "/");

    EXPECT_EQ(Exchange(server.Port(), "GET /a.txt HTTP/1.1\r\n\r\n"), Ok + "A");
    EXPECT_EQ(server.DocumentRootReads(), 1);

    // A root without a trailing "/" works the same.
    server.SetDocumentRoot(other.Path());
    EXPECT_EQ(Exchange(server.Port(), "GET /a.txt HTTP/1.1\r\n\r\n"), Ok + "other A");
    EXPECT_EQ(server.DocumentRootReads(), 2);

    EXPECT_EQ(Exchange(server.Port(), "GET /b.txt HTTP/1.1\r\n\r\n"), "");
    EXPECT_EQ(server.DocumentRootReads(), 3);
}

TEST_F(TConnectionHandlerTest, ReadingEndsAtAHeadLimitAndThePathFoundSoFarCounts) {
    THandlerServer server(FRoot.Path() + "/", ShortHeadTimeout());
    std::string longHead = "GET /a.txt HTTP/1.1\r\n";
    while (longHead.size() <= 256 * 1024) {
        longHead += "X-Filler: " + std::string(1'000, 'f') + "\r\n";
    }
    struct TCase {
        std::string Name;
        std::string Request;
    };
    const TCase cases[] = {
        {"line over 64 KiB", "GET /a.txt HTTP/1.1\r\nX-Long: " + std::string(70 * 1024, 'x') +
                                 "\r\nGET /b.txt HTTP/1.1\r\n\r\n"},
        {"head over 256 KiB", longHead + "GET /b.txt HTTP/1.1\r\n\r\n"},
        // The connection stays open and the empty line never comes.
        {"head not ended in time", "GET /a.txt HTTP/1.1\r\nHost: x\r\n"},
    };
    for (const auto& c : cases) {
        const auto before = server.Log().Size();
        EXPECT_EQ(Exchange(server.Port(), c.Request), Ok + "A") << c.Name;
        EXPECT_EQ(server.Log().LinesFrom(before), std::vector{PathLine("/a.txt")}) << c.Name;
    }
}

TEST_F(TConnectionHandlerTest, IdleConnectionsDoNotKeepAnEleventhClientWaiting) {
    THandlerServer server(FRoot.Path() + "/", ShortHeadTimeout());
    // As many clients as the server has workers send a request line and then nothing more. Each
    // is taken one after the other, so that none waits in the listen queue; its "Pfad: " line
    // shows that a worker holds it.
    std::vector<std::unique_ptr<TRawConnection>> idle;
    for (std::size_t i = 1; i <= 10; ++i) {
        idle.push_back(std::make_unique<TRawConnection>(server.Port()));
        ASSERT_TRUE(idle.back()->Send("GET /a.txt HTTP/1.1\r\n"));
        ASSERT_TRUE(server.Log().WaitForSize(i));
    }

    // Every worker is busy: the eleventh is served once the idle heads have run out of time.
    EXPECT_EQ(Exchange(server.Port(), "GET /b.txt HTTP/1.1\r\n\r\n"), Ok + "B");

    for (const auto& connection : idle) {
        EXPECT_EQ(connection->ReadToEnd(), Ok + "A");
    }
    const auto lines = server.Log().Lines();
    EXPECT_EQ(lines.size(), 11u);
    EXPECT_EQ(std::ranges::count(lines, PathLine("/a.txt")), 10);
    EXPECT_EQ(std::ranges::count(lines, PathLine("/b.txt")), 1);
}
