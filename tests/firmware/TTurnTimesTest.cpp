#include "firmware/core/TTurnTimes.h"

#include "firmware/core/TBoardSettings.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

// km/h × 1000 at a steady turn every `everyMs`.
std::uint32_t SteadyMilliKmh(std::uint32_t everyMs) {
    return MillimetresPerTurn * 3600 / everyMs;
}

// Turns every `everyMs` from `fromMs` on, as long as they come before `untilMs`; returns the time
// of the last one.
std::uint32_t AddTurns(TTurnTimes& turns, std::uint32_t fromMs, std::uint32_t untilMs,
                       std::uint32_t everyMs) {
    std::uint32_t at = fromMs;
    std::uint32_t last = fromMs;
    for (; at - fromMs < untilMs - fromMs; at += everyMs) {
        turns.Add(at);
        last = at;
    }
    return last;
}

TEST(TTurnTimesTest, ASteadyPaceGivesItsSpeed) {
    struct TCase {
        std::uint32_t EveryMs;
        std::uint32_t MilliKmh;
    };
    // With 3 m a turn.
    static_assert(MillimetresPerTurn == 3000);
    const TCase cases[] = {
        {1000, 10800},
        {600, 18000},
        {750, 14400},
        {333, 32432},
        {3000, 3600},
        {2999, 3601},
        // Faster than the turns kept cover SpeedWindowMs: the speed is still right.
        {20, 540000},
    };
    for (const TCase& c : cases) {
        TTurnTimes turns;
        const std::uint32_t last = AddTurns(turns, 0, 20000, c.EveryMs);
        EXPECT_EQ(turns.SpeedMilliKmh(last), c.MilliKmh) << "a turn every " << c.EveryMs << " ms";
        EXPECT_EQ(SteadyMilliKmh(c.EveryMs), c.MilliKmh);
    }
}

TEST(TTurnTimesTest, OneTurnIsNoSpeedAndTheSecondGivesIt) {
    TTurnTimes turns;
    turns.Add(5000);
    EXPECT_EQ(turns.SpeedMilliKmh(5000), 0U);
    EXPECT_EQ(turns.SpeedMilliKmh(6000), 0U);
    turns.Add(6000);
    EXPECT_EQ(turns.SpeedMilliKmh(6000), 10800U);
    EXPECT_EQ(turns.Count(), 2U);
}

TEST(TTurnTimesTest, SpeedFallsToZeroThreeSecondsAfterTheLastTurn) {
    TTurnTimes turns;
    const std::uint32_t last = AddTurns(turns, 0, 10000, 500);
    EXPECT_EQ(turns.SpeedMilliKmh(last + SpeedWindowMs - 1), 21600U);
    EXPECT_EQ(turns.SpeedMilliKmh(last + SpeedWindowMs), 0U);
    EXPECT_EQ(turns.SpeedMilliKmh(last + 60000), 0U);
}

TEST(TTurnTimesTest, AChangeOfPaceIsSmoothedOverThreeSeconds) {
    TTurnTimes turns;
    // A turn a second up to 10 s, then two a second.
    AddTurns(turns, 0, 10001, 1000);
    turns.Add(10500);
    turns.Add(11000);
    // From 8 s to 11 s: four turns in three seconds.
    EXPECT_EQ(turns.SpeedMilliKmh(11000), 4 * MillimetresPerTurn * 3600 / 3000);
    const std::uint32_t last = AddTurns(turns, 11500, 14001, 500);
    EXPECT_EQ(turns.SpeedMilliKmh(last), 21600U);
}

TEST(TTurnTimesTest, AfterAStandstillOnlyTheNewTurnsCount) {
    TTurnTimes turns;
    AddTurns(turns, 0, 5000, 250);
    turns.Add(8001);
    EXPECT_EQ(turns.SpeedMilliKmh(8001), 0U) << "the first turn after more than 3 s";
    turns.Add(9001);
    EXPECT_EQ(turns.SpeedMilliKmh(9001), 10800U) << "not mixed with the turns before";
    // Exactly 3 s between two turns still counts as moving.
    turns.Add(12001);
    EXPECT_EQ(turns.SpeedMilliKmh(12001), 3600U);
}

TEST(TTurnTimesTest, TrainingTimeRunsFromTheSecondTurnUntilThreeSecondsAfterTheLast) {
    TTurnTimes turns;
    EXPECT_EQ(turns.MovingMs(10000), 0U);
    // Turns at 0, 1, ..., 10 s.
    AddTurns(turns, 0, 10001, 1000);
    EXPECT_EQ(turns.MovingMs(10000), 9000U);
    EXPECT_EQ(turns.MovingMs(12000), 11000U);
    EXPECT_EQ(turns.MovingMs(13000), 12000U);
    EXPECT_EQ(turns.MovingMs(60000), 12000U) << "the time stands during the pause";
    // Back on the machine: a turn every 500 ms from 60 s to 70 s.
    const std::uint32_t last = AddTurns(turns, 60000, 70000, 500);
    // The pause's first 3 s were counted already; the first turn back only starts the clock.
    EXPECT_EQ(turns.MovingMs(last), 12000U + 9000U);
    EXPECT_EQ(turns.MovingMs(last + 5000), 12000U + 9000U + SpeedWindowMs);
    EXPECT_EQ(turns.Count(), 11U + 20U);
}

TEST(TTurnTimesTest, OccasionalTurnsAreNeitherSpeedNorTrainingTime) {
    TTurnTimes turns;
    for (std::uint32_t at = 0; at < 60000; at += 4000) {
        turns.Add(at);
        EXPECT_EQ(turns.SpeedMilliKmh(at), 0U);
    }
    EXPECT_EQ(turns.MovingMs(60000), 0U);
    EXPECT_EQ(turns.Count(), 15U);
}

TEST(TTurnTimesTest, TheMillisecondClockMayWrapAround) {
    TTurnTimes turns;
    const std::uint32_t start = 0xFFFFFFFFU - 4500;
    const std::uint32_t last = AddTurns(turns, start, start + 10000, 1000);
    EXPECT_EQ(turns.SpeedMilliKmh(last), 10800U);
    EXPECT_EQ(turns.MovingMs(last + 1000), 9000U);
    EXPECT_EQ(turns.SpeedMilliKmh(last + SpeedWindowMs), 0U);
}

} // namespace
