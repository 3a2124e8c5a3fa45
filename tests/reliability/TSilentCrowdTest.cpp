#include "http/TListenerSession.h"
#include "http/fixtures/TRawConnection.h"
#include "http/fixtures/TTempFolder.h"
#include "reliability/fixtures/TOpenDescriptors.h"
#include "reliability/fixtures/TReconnectingIdlers.h"
#include "reliability/fixtures/TWatchedServer.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

using namespace std::chrono_literals;

namespace {

const std::string Ok = "HTTP/1.1 200 OK\r\n\r\n";
const std::string Probe = "GET /small.txt HTTP/1.1\r\n\r\n";
const TRecordedLine SilentClientLine{"Datei nicht gefunden: ", 255};
// The head time limit, shortened from 10 s so that the crowd is cut and comes back many times
// within the test.
constexpr auto HeadLimit = 2s;
// What a request may wait at most: less than the second attempt of a connection whose first was
// dropped (one second, then three).
constexpr auto MostWait = 3s;

class TSilentCrowdTest : public ::testing::Test {
protected:
    TSilentCrowdTest() { FRoot.WriteFile("small.txt", "small"); }

    TReadLimits Limits() const {
        TReadLimits limits;
        limits.HeadTimeout = HeadLimit;
        return limits;
    }

    std::string DocumentRoot() const { return FRoot.Path() + "/"; }

private:
    TTempFolder FRoot;
};

// How long one request took from its connect to the end of its answer, and the answer.
struct TTimedAnswer {
    std::string Bytes;
    std::chrono::steady_clock::duration Took;
};

TTimedAnswer TimedExchange(std::uint16_t port) {
    const auto begin = std::chrono::steady_clock::now();
    std::string bytes = Exchange(port, Probe);
    return {std::move(bytes), std::chrono::steady_clock::now() - begin};
}

} // namespace

// Forty connections that send nothing and come back the moment they are cut: they outnumber the
// workers and the backlog many times, and once the server holds them aside they cost neither. A
// request after another is answered, none waits for a repeated connection attempt.
TEST_F(TSilentCrowdTest, EveryRequestIsAnsweredAtOnceWhileFortySilentClientsReconnect) {
    TWatchedServer server(DocumentRoot(), Limits());
    const std::size_t before = OpenDescriptors();
    {
        const TReconnectingIdlers idlers(server.Port(), 40);
        ASSERT_TRUE(server.RunsBegun().WaitFor(10)) << "the silent connections hold no worker";
        std::chrono::steady_clock::duration slowest{};
        // Long enough that every silent connection is cut and comes back a few times.
        const auto end = std::chrono::steady_clock::now() + 3 * HeadLimit;
        int probes = 0;
        while (std::chrono::steady_clock::now() < end) {
            const TTimedAnswer answer = TimedExchange(server.Port());
            EXPECT_EQ(answer.Bytes, Ok + "small") << "request " << probes;
            slowest = std::max(slowest, answer.Took);
            ++probes;
        }
        EXPECT_LT(slowest, MostWait) << "of " << probes << " requests";
    }
    // Every silent connection is let go once its time is up or its client has gone.
    EXPECT_TRUE(WaitForOpenDescriptors(before)) << OpenDescriptors() << " against " << before;
    // Each is let go without an answer and logged, as at the head time limit before.
    EXPECT_GE(std::ranges::count(server.Log().Lines(), SilentClientLine), 40);
    EXPECT_EQ(Exchange(server.Port(), Probe), Ok + "small");
}

// More silent connections than the server keeps aside: the oldest make room, so that what the
// server holds stays bounded, and a request is still answered.
TEST_F(TSilentCrowdTest, TheSilentConnectionsKeptAsideAreBounded) {
    constexpr std::size_t Crowd = TListenerSession::MaxSilentConnections + 32;
    TWatchedServer server(DocumentRoot(), Limits());
    const std::size_t before = OpenDescriptors();
    {
        const TReconnectingIdlers idlers(server.Port(), Crowd);
        ASSERT_TRUE(server.RunsBegun().WaitFor(10));
        // The crowd's own sockets, one each, and what the server holds.
        constexpr std::size_t MostHeld = TListenerSession::MaxSilentConnections +
                                         TListenerSession::MaxWorkers +
                                         TListenerSession::MaxHandOversWaiting;
        std::size_t mostSeen = 0;
        for (int look = 0; look < 20; ++look) {
            EXPECT_EQ(Exchange(server.Port(), Probe), Ok + "small");
            mostSeen = std::max(mostSeen, OpenDescriptors() - before - Crowd);
        }
        EXPECT_LE(mostSeen, MostHeld);
    }
    EXPECT_TRUE(WaitForOpenDescriptors(before)) << OpenDescriptors() << " against " << before;
}

// A connection held aside is handed to a worker when its request arrives, however late within its
// head time, and served whole.
TEST_F(TSilentCrowdTest, ASilentConnectionThatSpeaksLateIsServed) {
    TWatchedServer server(DocumentRoot(), Limits());
    const TReconnectingIdlers idlers(server.Port(), 40);
    ASSERT_TRUE(server.RunsBegun().WaitFor(10));
    // Once the server holds the crowd aside, a new connection is accepted at once.
    ASSERT_EQ(Exchange(server.Port(), Probe), Ok + "small");
    TRawConnection late(server.Port());
    const int begunBefore = server.RunsBegun().Value();
    // Silent for half its head time: no worker is taken for it meanwhile beyond the crowd's.
    std::this_thread::sleep_for(HeadLimit / 2);
    ASSERT_TRUE(late.Send(Probe));
    EXPECT_EQ(late.ReadToEnd(), Ok + "small");
    EXPECT_GT(server.RunsBegun().Value(), begunBefore);
}
