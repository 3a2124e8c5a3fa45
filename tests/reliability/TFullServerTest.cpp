#include "http/fixtures/TRawConnection.h"
#include "http/fixtures/TTempFolder.h"
#include "reliability/fixtures/TPacedReader.h"
#include "reliability/fixtures/TReconnectingIdlers.h"
#include "reliability/fixtures/TWatchedServer.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

const std::string Ok = "HTTP/1.1 200 OK\r\n\r\n";
const std::string SmallRequest = "GET /small.txt HTTP/1.1\r\n\r\n";
const std::string LargeRequest = "GET /large.bin HTTP/1.1\r\n\r\n";
const std::string SmallAnswer = Ok + "small";
// Larger than what a loopback connection buffers, so that a client that stops reading holds its
// worker in the middle of the answer.
constexpr std::size_t LargeFileBytes = 20 * 1024 * 1024;
// Far beyond the patience of a test client, so that within a test only the rules for a full
// server can free a worker.
constexpr auto OrdinaryLimit = 10min;
// How long a request that waits for a full server is waited for.
constexpr auto RequestPatience = 2min;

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
// A request that waits frees one worker once the lead of what the first of them took is spent:
// one transfer is ended, and only one. What the reader's system took into its receive buffer
// counts as taken, so a client with the system's default buffer holds its worker longer.
TEST_F(TFullServerTest, ARequestIsAnsweredWhileTenClientsHaveStoppedReadingLargeFiles) {
    const std::string expected = Ok + std::string(LargeFileBytes, 'x');
    for (const int buffer : {TPacedReader::ReceiveBufferBytes, TPacedReader::SystemBuffer}) {
        SCOPED_TRACE(buffer == TPacedReader::SystemBuffer ? "default buffer" : "16 KiB buffer");
        TWatchedServer server(DocumentRoot(), {}, OrdinaryLimit);
        std::vector<std::unique_ptr<TPacedReader>> stalled;
        for (int i = 1; i <= 10; ++i) {
            stalled.push_back(
                std::make_unique<TPacedReader>(server.Port(), LargeRequest, expected, buffer));
            stalled.back()->ReadAtPace(64 * 1024, 64 * 1024 * 1024);
        }
        ASSERT_EQ(server.RunsBegun().Value(), 10);

        const auto begin = std::chrono::steady_clock::now();
        TPacedReader waiting(server.Port(), SmallRequest, SmallAnswer,
                             TPacedReader::ReceiveBufferBytes, RequestPatience);
        waiting.ReadToEnd();
        EXPECT_EQ(waiting.Fault(), "");
        std::cout << "answered after "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - begin)
                         .count()
                  << " ms\n";
        ASSERT_TRUE(server.RunsEnded().WaitFor(2));
        EXPECT_EQ(server.RunsEnded().Value(), 2) << "more transfers ended than requests waited";
    }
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

// Readers with the system's default receive buffer whose system opens the window in bursts many
// seconds apart, and readers with a small one, all a little above 6.4 KiB/s or at a usual slow
// pace, keep the server full for longer than any burst interval while a request waits: none of
// them may be ended for it.
TEST_F(TFullServerTest, ReadersAtThePaceAreNotEndedWhateverTheirBufferWhileARequestWaits) {
    struct TReaderKind {
        int Buffer;
        std::size_t Pace;
    };
    constexpr std::size_t KiB = 1024;
    const std::vector<TReaderKind> kinds = {
        {TPacedReader::SystemBuffer, 7 * KiB},        {TPacedReader::SystemBuffer, 7 * KiB},
        {TPacedReader::SystemBuffer, 7 * KiB},        {TPacedReader::SystemBuffer, 10 * KiB},
        {TPacedReader::SystemBuffer, 16 * KiB},       {TPacedReader::SystemBuffer, 20 * KiB},
        {TPacedReader::ReceiveBufferBytes, 7 * KiB},  {TPacedReader::ReceiveBufferBytes, 7 * KiB},
        {TPacedReader::ReceiveBufferBytes, 10 * KiB}, {TPacedReader::ReceiveBufferBytes, 16 * KiB},
    };
    // Longer than the longest gap between two bursts seen at 6.4 KiB/s (twenty seconds).
    constexpr auto PacedTime = 45;
    TWatchedServer server(DocumentRoot(), {}, OrdinaryLimit);
    const std::string expected = Ok + std::string(LargeFileBytes, 'x');
    std::vector<std::string> faults(kinds.size());
    std::string answerFault = "not read";
    {
        std::vector<std::jthread> readers;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            readers.emplace_back([&, i] {
                TPacedReader reader(server.Port(), LargeRequest, expected, kinds[i].Buffer);
                reader.ReadAtPace(PacedTime * kinds[i].Pace, kinds[i].Pace);
                reader.ReadToEnd();
                faults[i] = reader.Fault();
            });
        }
        ASSERT_TRUE(server.RunsBegun().WaitFor(10));
        TPacedReader waiting(server.Port(), SmallRequest, SmallAnswer,
                             TPacedReader::ReceiveBufferBytes, RequestPatience);
        waiting.ReadToEnd();
        answerFault = waiting.Fault();
    }
    for (std::size_t i = 0; i < faults.size(); ++i) {
        EXPECT_EQ(faults[i], "") << "reader " << i << " at " << kinds[i].Pace / KiB << " KiB/s";
    }
    EXPECT_EQ(answerFault, "") << "the waiting request";
}
