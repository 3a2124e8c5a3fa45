#include "http/TWaitingSet.h"

#include <chrono>
#include <gtest/gtest.h>
#include <poll.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

using TClock = std::chrono::steady_clock;

const TClock::time_point Start = TClock::time_point(1000s);
constexpr std::chrono::milliseconds HeadTimeout = 10s;

// Connections without a socket: the set only owns them, it never calls on them.
THandOver AcceptedAt(TClock::duration since, TPeerAddress peer = 0) {
    return {TSocket(), Start + since, peer};
}

std::vector<TClock::time_point> TimesOf(const std::vector<THandOver>& connections) {
    std::vector<TClock::time_point> times;
    for (const THandOver& connection : connections) {
        times.push_back(connection.Accepted);
    }
    return times;
}

std::vector<pollfd> Reported(const std::vector<short>& events) {
    std::vector<pollfd> entries;
    for (const short revents : events) {
        entries.push_back({-1, 0, revents});
    }
    return entries;
}

struct TJudgeCase {
    const char* Name;
    short Events;
    TClock::duration Age;
    TWaitingVerdict Verdict;
};

} // namespace

TEST(TWaitingSetTest, EachConnectionIsJudgedByItsEventsAndItsAge) {
    const std::vector<TJudgeCase> cases = {
        {"nothing, time left", 0, 9999ms, TWaitingVerdict::Waiting},
        {"nothing, time up", 0, 10s, TWaitingVerdict::TimeUp},
        {"bytes", POLLIN, 1s, TWaitingVerdict::Begun},
        {"bytes as the time runs out", POLLIN, 11s, TWaitingVerdict::Begun},
        {"the peer's end", POLLRDHUP, 1s, TWaitingVerdict::Begun},
        {"bytes and the end together", POLLIN | POLLRDHUP | POLLHUP, 1s, TWaitingVerdict::Begun},
        {"reset", POLLERR | POLLHUP, 1s, TWaitingVerdict::Closed},
        {"hang-up alone", POLLHUP, 1s, TWaitingVerdict::Closed},
        {"gone as the time runs out", POLLHUP, 11s, TWaitingVerdict::Closed},
        {"not a descriptor", POLLNVAL, 1s, TWaitingVerdict::Closed},
    };
    for (const TJudgeCase& c : cases) {
        EXPECT_EQ(JudgeWaiting(c.Events, Start, Start + c.Age, HeadTimeout), c.Verdict) << c.Name;
    }
}

TEST(TWaitingSetTest, AFullSetMakesRoomWithItsOldest) {
    TWaitingSet set(3, HeadTimeout);
    for (const auto since : {0s, 1s, 2s}) {
        EXPECT_FALSE(set.Add(AcceptedAt(since)).has_value());
    }
    const auto oldest = set.Add(AcceptedAt(3s));
    ASSERT_TRUE(oldest.has_value());
    EXPECT_EQ(oldest->Accepted, Start);
    EXPECT_EQ(set.Size(), 3u);
    EXPECT_EQ(set.NextDue(), Start + 1s + HeadTimeout);

    EXPECT_TRUE(set.DropOne());
    EXPECT_EQ(set.NextDue(), Start + 2s + HeadTimeout);
    set.Clear();
    EXPECT_TRUE(set.Empty());
    EXPECT_EQ(set.NextDue(), std::nullopt);
    EXPECT_FALSE(set.DropOne());
}

// A crowd from one address churns through its own places: a connection from another address
// keeps its place, however old, until its request comes.
TEST(TWaitingSetTest, AFullSetMakesRoomFromTheAddressThatHoldsTheMost) {
    constexpr TPeerAddress Crowd = 1;
    constexpr TPeerAddress Tablet = 2;
    constexpr TPeerAddress Other = 3;
    TWaitingSet set(4, HeadTimeout);
    set.Add(AcceptedAt(0s, Tablet));
    for (const auto since : {1s, 2s, 3s}) {
        set.Add(AcceptedAt(since, Crowd));
    }
    for (const auto since : {4s, 5s, 6s}) {
        const auto made = set.Add(AcceptedAt(since, Crowd));
        ASSERT_TRUE(made.has_value());
        EXPECT_EQ(made->Peer, Crowd);
        EXPECT_EQ(made->Accepted, Start + since - 3s) << "the oldest of the crowd";
    }
    EXPECT_EQ(set.NextDue(), Start + HeadTimeout) << "the tablet's connection is still there";

    // Another address arrives: the crowd still holds the most, until it holds no more than it.
    for (const auto since : {7s, 8s}) {
        const auto made = set.Add(AcceptedAt(since, Other));
        ASSERT_TRUE(made.has_value());
        EXPECT_EQ(made->Peer, Crowd);
    }
    EXPECT_TRUE(set.DropOne());
    EXPECT_EQ(set.Size(), 3u);
    EXPECT_EQ(set.NextDue(), Start + HeadTimeout) << "the other address held two";
    const auto made = set.Add(AcceptedAt(9s, Crowd));
    EXPECT_FALSE(made.has_value());
    const auto next = set.Add(AcceptedAt(10s, Crowd));
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->Accepted, Start + 6s);
}

TEST(TWaitingSetTest, PollEntriesWatchForBytesOnlyWhenTheyCanBeTaken) {
    TWaitingSet set(4, HeadTimeout);
    set.Add(AcceptedAt(0s));
    set.Add(AcceptedAt(1s));
    std::vector<pollfd> entries{{7, POLLIN, 0}};
    set.AppendPollEntries(entries, true);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].fd, 7) << "entries before the set's stay";
    EXPECT_EQ(entries[1].events, POLLIN | POLLRDHUP);
    EXPECT_EQ(entries[2].events, POLLIN | POLLRDHUP);
    entries.clear();
    set.AppendPollEntries(entries, false);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].events, 0) << "hang-ups and errors are reported anyway";
}

TEST(TWaitingSetTest, ALookSortsOutTheDecidedAndKeepsTheRestInOrder) {
    TWaitingSet set(8, HeadTimeout);
    for (const auto since : {0s, 1s, 2s, 3s, 4s, 5s}) {
        set.Add(AcceptedAt(since));
    }
    const TClock::time_point now = Start + 11500ms;
    // 0 s and 1 s are past their time, but 1 s has sent bytes; 3 s is gone; 5 s has begun.
    const auto events = Reported({0, POLLIN, 0, POLLERR | POLLHUP, 0, POLLIN});
    TWaitingSet::TDecided decided = set.Decide(events, now);

    EXPECT_EQ(TimesOf(decided.Begun), (std::vector{now, now}))
        << "a begun request's head time runs from its first bytes";
    EXPECT_EQ(TimesOf(decided.Closed), (std::vector{Start + 3s}));
    EXPECT_EQ(TimesOf(decided.TimeUp), (std::vector{Start}));
    EXPECT_EQ(set.Size(), 2u);
    EXPECT_EQ(set.NextDue(), Start + 2s + HeadTimeout);

    // A begun one that found no worker goes back to its place by age.
    set.PutBack(std::move(decided.Begun.front()));
    set.PutBack(AcceptedAt(3s));
    const TWaitingSet::TDecided later =
        set.Decide(Reported({0, 0, 0, 0}), Start + 5s + HeadTimeout);
    EXPECT_EQ(TimesOf(later.TimeUp), (std::vector{Start + 2s, Start + 3s, Start + 4s}));
    EXPECT_EQ(set.NextDue(), now + HeadTimeout);
}
