#include "firmware/core/TPulseMeter.h"

#include "firmware/core/TBoardSettings.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>

namespace {

// Beats at the given times, in ms; returns the meter.
TPulseMeter BeatsAt(std::initializer_list<std::uint32_t> times) {
    TPulseMeter meter;
    for (const std::uint32_t at : times) {
        meter.Beat(at);
    }
    return meter;
}

TEST(TPulseMeterTest, TheRateComesWithTheFifthGoodInterval) {
    TPulseMeter meter;
    for (std::uint32_t beat = 0; beat < 5; ++beat) {
        meter.Beat(beat * 800);
        EXPECT_EQ(meter.BeatsPerMinute(beat * 800), 0U) << "after beat " << beat + 1;
    }
    meter.Beat(4000);
    EXPECT_EQ(meter.BeatsPerMinute(4000), 75U);
}

TEST(TPulseMeterTest, TheRateIsRoundedToWholeBeats) {
    struct TCase {
        std::uint32_t IntervalMs;
        std::uint32_t Bpm;
    };
    const TCase cases[] = {{800, 75},  {600, 100}, {857, 70},  {923, 65},
                           {1091, 55}, {250, 240}, {2000, 30}, {1999, 30}};
    for (const TCase& c : cases) {
        TPulseMeter meter;
        for (std::uint32_t beat = 0; beat <= 5; ++beat) {
            meter.Beat(1000 + beat * c.IntervalMs);
        }
        EXPECT_EQ(meter.BeatsPerMinute(1000 + 5 * c.IntervalMs), c.Bpm) << c.IntervalMs << " ms";
    }
}

TEST(TPulseMeterTest, BeatsTooCloseAreNoiseAndIntervalsTooLongAreNotMeasured) {
    // A spike 100 ms after a beat is dropped; the next beat is measured from the real one.
    EXPECT_EQ(BeatsAt({0, 100, 800, 1600, 2400, 3200, 4000}).BeatsPerMinute(4000), 75U);
    // Exactly ShortestBeatMs counts as a beat: here a fast heart.
    EXPECT_EQ(BeatsAt({0, 250, 500, 750, 1000, 1250}).BeatsPerMinute(1250), 240U);
    // One millisecond closer does not.
    EXPECT_EQ(BeatsAt({0, 249, 498, 747, 996, 1245}).BeatsPerMinute(1245), 0U);
    // A missed beat (an interval over LongestBeatMs) is left out, and its beat starts the next
    // interval: five good ones are still needed.
    EXPECT_EQ(BeatsAt({0, 1000, 2000, 4500, 5500, 6500}).BeatsPerMinute(6500), 0U);
    EXPECT_EQ(BeatsAt({0, 1000, 2000, 4500, 5500, 6500, 7500}).BeatsPerMinute(7500), 60U);
    // Exactly LongestBeatMs is still a heartbeat.
    EXPECT_EQ(BeatsAt({0, 2000, 4000, 6000, 8000, 10000}).BeatsPerMinute(10000), 30U);
}

TEST(TPulseMeterTest, TheMedianIgnoresAnOddInterval) {
    // One beat too early (a spike that passed the test) and the beat after it.
    const TPulseMeter meter = BeatsAt({0, 800, 1600, 1900, 2400, 3200, 4000});
    // Intervals 800, 300, 500, 800, 800: the median is 800.
    EXPECT_EQ(meter.BeatsPerMinute(4000), 75U);
    // Two odd ones out of five still leave the true rate in the middle.
    EXPECT_EQ(BeatsAt({0, 800, 1600, 2400, 2700, 3200, 4000}).BeatsPerMinute(4000), 75U);
}

TEST(TPulseMeterTest, TheRateFallsToZeroFiveSecondsAfterTheLastGoodIntervalAndStartsAfresh) {
    TPulseMeter meter = BeatsAt({0, 600, 1200, 1800, 2400, 3000});
    EXPECT_EQ(meter.BeatsPerMinute(3000 + PulseTimeoutMs - 1), 100U);
    EXPECT_EQ(meter.BeatsPerMinute(3000 + PulseTimeoutMs), 0U);
    // Beats too far apart keep coming: still no rate.
    meter.Beat(5500);
    meter.Beat(8000);
    EXPECT_EQ(meter.BeatsPerMinute(8000), 0U);
    // The strap is back: five new intervals, none of the old ones.
    for (std::uint32_t beat = 1; beat <= 4; ++beat) {
        meter.Beat(8000 + beat * 1000);
        EXPECT_EQ(meter.BeatsPerMinute(8000 + beat * 1000), 0U);
    }
    meter.Beat(13000);
    EXPECT_EQ(meter.BeatsPerMinute(13000), 60U);
}

TEST(TPulseMeterTest, TheMillisecondClockMayWrapAround) {
    TPulseMeter meter;
    const std::uint32_t start = 0xFFFFFFFFU - 2000;
    for (std::uint32_t beat = 0; beat <= 5; ++beat) {
        meter.Beat(start + beat * 800);
    }
    EXPECT_EQ(meter.BeatsPerMinute(start + 4000), 75U);
    EXPECT_EQ(meter.BeatsPerMinute(start + 4000 + PulseTimeoutMs), 0U);
}

} // namespace
