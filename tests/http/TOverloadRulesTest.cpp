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

TEST(TOverloadRulesTest, AWaitingAnswerStallsWhenThePeerHasNotTakenAStepWithinTheWindow) {
    TConnectionProgress progress(Accepted);
    progress.HeadEnded();
    EXPECT_EQ(StallWhenFull(progress, Accepted + 60s), std::nullopt)
        << "no answer yet: the server's own work is not judged";

    const auto begun = Accepted + 1s;
    progress.BeginAnswer(begun);
    EXPECT_EQ(StallWhenFull(progress, begun + 60s), std::nullopt)
        << "sends that go through are not judged";

    // The peer had acknowledged less than a step when the first send had to wait.
    progress.SendWaits(Step - 1, begun + 2s);
    EXPECT_EQ(StallWhenFull(progress, begun + 60s), std::nullopt)
        << "time in which the peer was not looked at is not judged";
    progress.SendWaits(Step - 1, begun + 4999ms);
    EXPECT_EQ(StallWhenFull(progress, begun + 5500ms), std::nullopt);
    progress.SendWaits(Step - 1, begun + 5s);
    EXPECT_EQ(StallWhenFull(progress, begun + 5500ms), 5500ms);
    // The byte that completes a step is one, counted from where the last step was seen.
    progress.SendWaits(Step, begun + 6s);
    EXPECT_EQ(StallWhenFull(progress, begun + 12s), std::nullopt);
    progress.SendWaits(2 * Step - 1, begun + 11s);
    EXPECT_EQ(StallWhenFull(progress, begun + 12s), 6s);
    progress.SendWaits(2 * Step, begun + 12s);
    EXPECT_EQ(StallWhenFull(progress, begun + 12s), std::nullopt);

    // Much at once is one step forward in time.
    progress.SendWaits(12 * Step, begun + 13s);
    progress.SendWaits(13 * Step - 1, begun + 18s);
    EXPECT_EQ(StallWhenFull(progress, begun + 18s), 5s);
    // Where the system does not tell, nothing moves.
    progress.SendWaits(std::nullopt, begun + 19s);
    EXPECT_EQ(StallWhenFull(progress, begun + 19s), 6s);

    // A send that goes through again ends the judging until the next one waits.
    progress.SendGoesOn();
    EXPECT_EQ(StallWhenFull(progress, begun + 60s), std::nullopt);
    progress.SendWaits(12 * Step, begun + 60s);
    EXPECT_EQ(StallWhenFull(progress, begun + 60s), 47s);

    progress.Closing();
    EXPECT_EQ(StallWhenFull(progress, begun + 90s), std::nullopt) << "a closing connection";
}

TEST(TOverloadRulesTest, TheLongestStallHasMadeTheLeastProgress) {
    TConnectionProgress early(Accepted);
    TConnectionProgress late(Accepted);
    early.BeginAnswer(Accepted);
    late.BeginAnswer(Accepted);
    early.SendWaits(Step, Accepted + 1s);
    late.SendWaits(Step, Accepted + 2s);
    const auto now = Accepted + 10s;
    early.SendWaits(Step, now);
    late.SendWaits(Step, now);
    ASSERT_TRUE(StallWhenFull(early, now) && StallWhenFull(late, now));
    EXPECT_GT(*StallWhenFull(early, now), *StallWhenFull(late, now));
}
