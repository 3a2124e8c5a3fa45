#include "http/TOverloadRules.h"

#include "http/TConnectionProgress.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using TClock = TConnectionProgress::TClock;

const TClock::time_point Accepted = TClock::time_point(1000s);
constexpr std::uint64_t Step = TConnectionProgress::StepBytes;

struct THeadCase {
    const char* Name;
    bool HeadEnded;
    bool AnswerBegun;
    bool Closing;
    TClock::duration Age;
    bool Overdue;
};

} // namespace

TEST(TOverloadRulesTest, OnlyAHeadStillAwaitedAfterTheGraceIsOverdue) {
    const std::vector<THeadCase> cases = {
        {"nothing yet, just under a second", false, false, false, 999ms, false},
        {"nothing yet, one second", false, false, false, 1s, true},
        {"nothing yet, long after", false, false, false, 9s, true},
        {"head ended", true, false, false, 9s, false},
        {"answer begun without reading", false, true, false, 9s, false},
        {"closing", false, false, true, 9s, false},
    };
    for (const THeadCase& c : cases) {
        TConnectionProgress progress(Accepted);
        if (c.HeadEnded) {
            progress.HeadEnded();
        }
        if (c.AnswerBegun) {
            progress.BeginAnswer(Accepted);
        }
        if (c.Closing) {
            progress.Closing();
        }
        EXPECT_EQ(HeadOverdueWhenFull(progress, Accepted + c.Age), c.Overdue) << c.Name;
    }
}

TEST(TOverloadRulesTest, AWaitingAnswerIsJudgedOnlyOnceItsPeerIsBehindThePaceAndStalls) {
    TConnectionProgress progress(Accepted);
    progress.HeadEnded();
    EXPECT_EQ(StallWhenFull(progress, Accepted + 60s), std::nullopt)
        << "no answer yet: the server's own work is not judged";

    const auto begun = Accepted + 1s;
    progress.BeginAnswer(begun);
    EXPECT_EQ(StallWhenFull(progress, begun + 60s), std::nullopt)
        << "sends that go through are not judged";

    // Two steps are ten seconds at the pace.
    progress.SendWaits(2 * Step, begun + 1s);
    progress.SendWaits(2 * Step, begun + 6s);
    EXPECT_EQ(StallWhenFull(progress, begun + 6s), std::nullopt)
        << "no step for five seconds, but ahead of the pace";
    progress.SendWaits(2 * Step, begun + 12s);
    EXPECT_EQ(StallWhenFull(progress, begun + 12s), std::nullopt) << "behind by the slack only";
    progress.SendWaits(2 * Step, begun + 12500ms);
    EXPECT_EQ(StallWhenFull(progress, begun + 13s), 3s) << "judged by the look, told up to now";

    // A burst puts the peer ahead again, by its whole size.
    progress.SendWaits(5 * Step, begun + 14s);
    EXPECT_EQ(StallWhenFull(progress, begun + 14s), std::nullopt);
    progress.SendWaits(5 * Step, begun + 27s);
    EXPECT_EQ(StallWhenFull(progress, begun + 27s), std::nullopt);
    progress.SendWaits(5 * Step, begun + 29s);
    EXPECT_EQ(StallWhenFull(progress, begun + 29s), 4s);

    // However much at once, the lead is thirty seconds at most.
    progress.SendWaits(100 * Step, begun + 30s);
    progress.SendWaits(100 * Step, begun + 61s);
    EXPECT_EQ(StallWhenFull(progress, begun + 61s), std::nullopt);
    progress.SendWaits(100 * Step, begun + 63s);
    EXPECT_EQ(StallWhenFull(progress, begun + 63s), 3s);
    // Where the system does not tell, nothing moves.
    progress.SendWaits(std::nullopt, begun + 64s);
    EXPECT_EQ(StallWhenFull(progress, begun + 64s), 4s);

    // A send that goes through again ends the judging until the next one waits.
    progress.SendGoesOn();
    EXPECT_EQ(StallWhenFull(progress, begun + 70s), std::nullopt);
    progress.SendWaits(100 * Step, begun + 70s);
    EXPECT_EQ(StallWhenFull(progress, begun + 70s), 10s);

    progress.Closing();
    EXPECT_EQ(StallWhenFull(progress, begun + 90s), std::nullopt) << "a closing connection";
}

// A peer with the system's default receive buffer that reads 6.4 KiB/s, as the server saw it on
// loopback: its system opened the window in bursts up to twenty seconds apart.
TEST(TOverloadRulesTest, AReaderAtThePaceIsNeverJudgedThoughItsWindowOpensInBursts) {
    struct TBurst {
        TClock::duration At;
        std::uint64_t Acknowledged;
    };
    const std::vector<TBurst> bursts = {{150ms, 128'000},   {9380ms, 195'584},  {29430ms, 290'816},
                                        {44260ms, 386'048}, {58780ms, 481'280}, {73320ms, 576'512}};
    TConnectionProgress progress(Accepted);
    progress.HeadEnded();
    progress.BeginAnswer(Accepted);
    std::uint64_t acknowledged = 0;
    for (auto look = 1s; look <= 85s; look += 1s) {
        for (const TBurst& burst : bursts) {
            if (burst.At <= look) {
                acknowledged = burst.Acknowledged;
            }
        }
        progress.SendWaits(acknowledged, Accepted + look);
        EXPECT_EQ(StallWhenFull(progress, Accepted + look), std::nullopt)
            << "at " << std::chrono::duration_cast<std::chrono::seconds>(look).count() << " s";
    }
    // And one that stops there is judged once its lead is spent.
    progress.SendWaits(acknowledged, Accepted + 95s);
    EXPECT_NE(StallWhenFull(progress, Accepted + 95s), std::nullopt);
}

TEST(TOverloadRulesTest, TheFurthestBehindHasMadeTheLeastProgress) {
    TConnectionProgress less(Accepted);
    TConnectionProgress more(Accepted);
    less.BeginAnswer(Accepted);
    more.BeginAnswer(Accepted);
    less.SendWaits(Step, Accepted + 1s);
    more.SendWaits(2 * Step, Accepted + 1s);
    const auto now = Accepted + 20s;
    less.SendWaits(Step, now);
    more.SendWaits(2 * Step, now);
    ASSERT_TRUE(StallWhenFull(less, now) && StallWhenFull(more, now));
    EXPECT_GT(*StallWhenFull(less, now), *StallWhenFull(more, now));
}

namespace {

// A connection that has sent its head, answers and waits for a peer that stopped after `steps`
// steps taken at the accept; looked at `now`.
void StallAfter(TConnectionProgress& progress, std::uint64_t steps, TClock::time_point now) {
    progress.HeadEnded();
    progress.BeginAnswer(Accepted);
    progress.SendWaits(steps * Step, Accepted + 1s);
    progress.SendWaits(steps * Step, now);
}

} // namespace

TEST(TOverloadRulesTest, AFullServerStopsEveryOverdueHeadAndEndsOneAnswerAtATime) {
    const auto now = Accepted + 20s;
    TConnectionProgress overdue(Accepted);
    TConnectionProgress reading(Accepted);
    reading.HeadEnded();
    TConnectionProgress behind(Accepted);
    StallAfter(behind, 1, now);
    TConnectionProgress furthestBehind(Accepted);
    StallAfter(furthestBehind, 0, now);
    TConnectionProgress alsoOverdue(Accepted);

    const std::vector<TShedCandidate> serving = {{&overdue, false},
                                                 {&reading, false},
                                                 {&behind, false},
                                                 {&furthestBehind, false},
                                                 {&alsoOverdue, false}};
    TShedPlan plan = PlanShedding(serving, 1, now);
    EXPECT_EQ(plan.StopReading, (std::vector<std::size_t>{0, 4}));
    EXPECT_EQ(plan.End, 3u);

    struct TEndCase {
        const char* Name;
        bool FurthestShed;
        std::size_t Waiting;
        std::optional<std::size_t> End;
    };
    const std::vector<TEndCase> cases = {
        {"one waits, none on its way out", false, 1, 3u},
        {"none waits", false, 0, std::nullopt},
        {"one waits, one on its way out", true, 1, std::nullopt},
        {"two wait, one on its way out: the next furthest", true, 2, 2u},
    };
    for (const TEndCase& c : cases) {
        std::vector<TShedCandidate> looked = serving;
        looked[3].Shed = c.FurthestShed;
        EXPECT_EQ(PlanShedding(looked, c.Waiting, now).End, c.End) << c.Name;
    }
    EXPECT_EQ(PlanShedding(std::vector<TShedCandidate>{{&reading, false}}, 3, now).End,
              std::nullopt)
        << "a connection that does not answer yet is not judged";
}

// A connection whose whole answer has gone and that waits for its peer's end holds a worker for
// nothing the peer needs: a full server ends the wait, and only a full one.
TEST(TOverloadRulesTest, AFullServerEndsTheWaitOfEveryLingeringClose) {
    const auto now = Accepted + 2s;
    TConnectionProgress answering(Accepted);
    answering.BeginAnswer(Accepted);
    TConnectionProgress lingering(Accepted);
    lingering.BeginAnswer(Accepted);
    lingering.Closing();
    lingering.Lingers();
    const std::vector<TShedCandidate> serving = {{&answering, false}, {&lingering, false}};
    const TShedPlan plan = PlanShedding(serving, 1, now);
    EXPECT_EQ(plan.EndLingering, (std::vector<std::size_t>{1}));
    EXPECT_EQ(plan.StopReading, (std::vector<std::size_t>{}));
    EXPECT_EQ(plan.End, std::nullopt) << "a lingering close is no answer behind the pace";
    EXPECT_TRUE(PlanShedding(serving, 0, now).EndLingering.empty()) << "nothing waits";
}

// A crowd from one address holds most workers while a connection from another address waits:
// the crowd's connections are shed first, before any of them breaks a rule, so that the other
// address gets its turn; with the workers shared fairly, only the rules shed.
TEST(TOverloadRulesTest, AnAddressThatCrowdsOutAnotherIsShedFirst) {
    constexpr TPeerAddress Crowd = 1;
    constexpr TPeerAddress Tablet = 2;
    constexpr TPeerAddress Newcomer = 3;
    // A second after the accept: no head is overdue yet, and no reader is behind the pace.
    const auto now = Accepted + 1s;
    const auto justAccepted = now - 100ms;
    TConnectionProgress trickling(justAccepted);
    TConnectionProgress readingLittle(Accepted);
    readingLittle.HeadEnded();
    readingLittle.BeginAnswer(Accepted);
    readingLittle.SendWaits(Step, now);
    TConnectionProgress readingNothing(Accepted);
    readingNothing.HeadEnded();
    readingNothing.BeginAnswer(Accepted);
    readingNothing.SendWaits(0, now);
    TConnectionProgress answering(Accepted);
    answering.HeadEnded();
    answering.BeginAnswer(Accepted);
    TConnectionProgress tabletReadingNothing(Accepted);
    tabletReadingNothing.HeadEnded();
    tabletReadingNothing.BeginAnswer(Accepted);
    tabletReadingNothing.SendWaits(0, now);
    const std::vector<TShedCandidate> serving = {{&trickling, false, Crowd},
                                                 {&readingLittle, false, Crowd},
                                                 {&readingNothing, false, Crowd},
                                                 {&answering, false, Crowd},
                                                 {&tabletReadingNothing, false, Tablet}};

    struct TCase {
        const char* Name;
        std::vector<TPeerAddress> Waiting;
        std::vector<std::size_t> StopReading;
        std::optional<std::size_t> End;
    };
    const std::vector<TCase> cases = {
        {"the tablet waits", {Tablet}, {0}, 2u},
        {"a newcomer waits behind the crowd", {Crowd, Newcomer}, {0}, 2u},
        {"only the crowd waits", {Crowd}, {}, std::nullopt},
        {"nothing known of who waits", {}, {}, std::nullopt},
    };
    for (const TCase& c : cases) {
        const TShedPlan plan = PlanShedding(serving, c.Waiting.size() + 1, now, c.Waiting);
        EXPECT_EQ(plan.StopReading, c.StopReading) << c.Name;
        EXPECT_EQ(plan.End, c.End) << c.Name;
    }
    // Four workers against one is a crowd; two against one is a fair share.
    EXPECT_EQ(CrowdingAddress(serving, std::vector<TPeerAddress>{Tablet}), Crowd);
    const std::vector<TShedCandidate> even = {{&readingNothing, false, Crowd},
                                              {&readingLittle, false, Crowd},
                                              {&tabletReadingNothing, false, Tablet}};
    EXPECT_EQ(CrowdingAddress(even, std::vector<TPeerAddress>{Tablet}), std::nullopt);
    EXPECT_EQ(CrowdingAddress(even, std::vector<TPeerAddress>{Newcomer}), Crowd);
}
