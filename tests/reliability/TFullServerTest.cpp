#include "http/fixtures/TRawConnection.h"
#include "http/fixtures/TTempFolder.h"
#include "reliability/fixtures/TPacedReader.h"
#include "reliability/fixtures/TReconnectingIdlers.h"
#include "reliability/fixtures/TWatchedServer.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

const std::string Ok = "HTTP/1.1 200 OK\r\n\r\n";
const std::string SmallRequest = "GET /small.txt HTTP/1.1\r\n\r\n";
const std::string LargeRequest = "GET /large.bin HTTP/1.1\r\n\r\n";
// Larger than what a loopback connection buffers, so that a client that stops reading holds its
// worker in the middle of the answer.
constexpr std::size_t LargeFileBytes = 20 * 1024 * 1024;
// Far beyond the patience of a test client (30 s), so that within a test only the rules for a
// full server can free a worker.
constexpr auto OrdinaryLimit = 10min;

class TFullServerTest : public ::testing::Test {
protected:
    TFullServerTest() {
        FRoot.WriteFile("small.txt", "small");
        FRoot.WriteFile("large.bin", std::string(LargeFileBytes, 'x'));
    }

    std::string DocumentRoot() const { return FRoot.Path() + "/"; }

private:
    TTempFolder FRoot;
};

// How many bytes of the answer arrive before the server closes.
std::size_t AnswerBytes(std::uint16_t port, const std::string& request) {
    TRawConnection connection(port);
    connection.Send(request);
    std::size_t received = 0;
    for (std::string chunk; !(chunk = connection.ReadAtLeast(1)).empty();) {
        received += chunk.size();
    }
    return received;
}

} // namespace

// Forty connections that send nothing and come back as soon as they are closed outnumber the ten
// workers and the backlog of five. A request must still get its turn.
TEST_F(TFullServerTest, ARequestIsAnsweredWhileFortyIdleConnectionsReconnectAtOnce) {
    TReadLimits limits;
    limits.HeadTimeout = OrdinaryLimit;
    TWatchedServer server(DocumentRoot(), limits);
    const TReconnectingIdlers idlers(server.Port(), 40);
    ASSERT_TRUE(server.RunsBegun().WaitFor(10)) << "the idle connections hold every worker";

    EXPECT_EQ(Exchange(server.Port(), SmallRequest), Ok + "small");
    // Cut without an answer, as a connection that sends nothing is at the head limit.
    const TRecordedLine cutLine{"Datei nicht gefunden: ", 255};
    EXPECT_GE(std::ranges::count(server.Log().Lines(), cutLine), 1);
}

// Ten clients take a little of a large file each and then stop reading, which holds every worker.
// A request that waits frees one worker: one transfer is ended, and only one.
TEST_F(TFullServerTest, ARequestIsAnsweredWhileTenClientsHaveStoppedReadingLargeFiles) {
    TWatchedServer server(DocumentRoot(), {}, OrdinaryLimit);
    std::vector<std::unique_ptr<TRawConnection>> stalled;
    for (int i = 1; i <= 10; ++i) {
        stalled.push_back(std::make_unique<TRawConnection>(server.Port()));
        ASSERT_TRUE(stalled.back()->Send(LargeRequest));
        ASSERT_TRUE(stalled.back()->ReadAtLeast(64 * 1024).starts_with(Ok));
    }
    ASSERT_EQ(server.RunsBegun().Value(), 10);

    EXPECT_EQ(Exchange(server.Port(), SmallRequest), Ok + "small");
    ASSERT_TRUE(server.RunsEnded().WaitFor(2));
    EXPECT_EQ(server.RunsEnded().Value(), 2) << "more transfers ended than requests waited";
}

// Clients that read as fast as they can never meet the rules, also while the server is full: ten
// large downloads, with a request waiting for a worker meanwhile, all arrive whole.
TEST_F(TFullServerTest, DownloadsThatMoveOnAreNotEndedWhileARequestWaits) {
    TWatchedServer server(DocumentRoot());
    std::vector<std::size_t> received(10);
    {
        std::vector<std::jthread> downloads;
        for (std::size_t i = 0; i < received.size(); ++i) {
            downloads.emplace_back(
                [&, i] { received[i] = AnswerBytes(server.Port(), LargeRequest); });
        }
        ASSERT_TRUE(server.RunsBegun().WaitFor(10));
        EXPECT_EQ(Exchange(server.Port(), SmallRequest), Ok + "small");
    }
    for (std::size_t i = 0; i < received.size(); ++i) {
        EXPECT_EQ(received[i], Ok.size() + LargeFileBytes) << "download " << i;
    }
}

// Ten readers at ten times the rate the rule asks for, each with a small receive buffer, so that
// most of what they have not read waits in the server's send buffers, which the system drains a
// third at a time: one third of them lasts longer than the rule's five seconds. They keep the
// server full beyond that while a request waits, and none of them may be ended for it.
TEST_F(TFullServerTest, ReadersAboveTheRateRuleAreNotEndedWhileARequestWaits) {
    constexpr std::size_t Pace = 64 * 1024;
    // Seven seconds at that pace, beyond the rule's window.
    constexpr std::size_t SlowPart = 7 * Pace;
    TWatchedServer server(DocumentRoot(), {}, OrdinaryLimit);
    const std::string expected = Ok + std::string(LargeFileBytes, 'x');
    std::vector<std::string> faults(10);
    std::string answer;
    {
        std::vector<std::jthread> readers;
        for (std::size_t i = 0; i < faults.size(); ++i) {
            readers.emplace_back([&, i] {
                TPacedReader reader(server.Port(), LargeRequest, expected);
                reader.ReadAtPace(SlowPart, Pace);
                reader.ReadToEnd();
                faults[i] = reader.Fault();
            });
        }
        ASSERT_TRUE(server.RunsBegun().WaitFor(10));
        answer = Exchange(server.Port(), SmallRequest);
    }
    for (std::size_t i = 0; i < faults.size(); ++i) {
        EXPECT_EQ(faults[i], "") << "reader " << i;
    }
    EXPECT_EQ(answer, Ok + "small") << "the waiting request";
}
