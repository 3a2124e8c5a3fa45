#include "http/TOverloadRules.h"

#include "http/TConnectionProgress.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using TClock = TConnectionProgress::TClock;

const TClock::time_point Accepted = TClock::time_point(1000s);
TClock::time_point FakeNow = Accepted;

TClock::time_point ReadFakeNow() {
    return FakeNow;
}

// Sends `bytes` at `at` as the worker does, with the clock set to that time.
void SendAt(TConnectionProgress& progress, std::size_t bytes, TClock::time_point at) {
    FakeNow = at;
    progress.Sent(bytes, &ReadFakeNow);
}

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
            SendAt(progress, 19, Accepted);
        }
        if (c.Closing) {
            progress.Closing();
        }
        EXPECT_EQ(HeadOverdueWhenFull(progress, Accepted + c.Age), c.Overdue) << c.Name;
    }
}

TEST(TOverloadRulesTest, AnAnswerStallsWhenItHasNotMovedAStepForwardWithinTheWindow) {
    TConnectionProgress progress(Accepted);
    progress.HeadEnded();
    EXPECT_EQ(StallWhenFull(progress, Accepted + 60s), std::nullopt)
        << "no answer yet: the server's own work is not judged";

    const auto begun = Accepted + 1s;
    SendAt(progress, 19, begun);
    EXPECT_EQ(StallWhenFull(progress, begun + 4999ms), std::nullopt);
    EXPECT_EQ(StallWhenFull(progress, begun + 5s), 5s);

    // Sends that add up to less than a step, the first one's 19 bytes included, move nothing
    // forward.
    SendAt(progress, TConnectionProgress::StepBytes - 20, begun + 2s);
    EXPECT_EQ(StallWhenFull(progress, begun + 6s), 6s);
    // The byte that completes the step does, and what went beyond it counts towards the next.
    SendAt(progress, 513, begun + 3s);
    EXPECT_EQ(StallWhenFull(progress, begun + 6s), std::nullopt);
    EXPECT_EQ(StallWhenFull(progress, begun + 8s), 5s);
    SendAt(progress, TConnectionProgress::StepBytes - 513, begun + 4s);
    EXPECT_EQ(StallWhenFull(progress, begun + 9s), 6s);
    SendAt(progress, 1, begun + 5s);
    EXPECT_EQ(StallWhenFull(progress, begun + 10s), 5s);

    // One large send can complete several steps at once; it is one step forward in time.
    SendAt(progress, 10 * TConnectionProgress::StepBytes, begun + 7s);
    EXPECT_EQ(StallWhenFull(progress, begun + 13s), 6s);

    progress.Closing();
    EXPECT_EQ(StallWhenFull(progress, begun + 60s), std::nullopt) << "a closing connection";
}

TEST(TOverloadRulesTest, TheLongestStallHasMadeTheLeastProgress) {
    TConnectionProgress early(Accepted);
    TConnectionProgress late(Accepted);
    SendAt(early, 100, Accepted);
    SendAt(late, 100, Accepted + 2s);
    const auto now = Accepted + 10s;
    ASSERT_TRUE(StallWhenFull(early, now) && StallWhenFull(late, now));
    EXPECT_GT(*StallWhenFull(early, now), *StallWhenFull(late, now));
}
