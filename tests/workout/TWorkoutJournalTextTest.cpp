/*
 * Tests the journal's text form, one line of six numbers for each sample, and its reader, which
 * keeps whole lines and passes over the others.
 */
#include "workout/TWorkoutJournalText.h"

#include "TWorkoutMaker.h"

#include <gtest/gtest.h>

namespace {

TEST(WorkoutJournalText, ReadsBackWhatItWrote) {
    const TWorkout workout = MakeWorkout(30, [](int s) { return s % 3 ? 121.5 : 0; });
    std::string journal;
    for (const TWorkoutSample& sample : workout.Samples) {
        journal += JournalLine(sample);
    }
    // Time and training time in ms, then distance, speed, energy and pulse in ten-thousandths:
    // 10.8 km/h is 108000, a pulse of 121.5 is 1215000.
    EXPECT_EQ(JournalLine(workout.Samples[1]), "1797527113250;1000;30;108000;500;1215000\n");
    EXPECT_EQ(ReadJournal(journal).Samples, workout.Samples);
}

TEST(WorkoutJournalText, LeavesOutALineCutByACrashAndLinesThatAreNoSample) {
    const TWorkout workout = MakeWorkout(3, [](int) { return 0; });
    const std::string whole = JournalLine(workout.Samples[0]) + JournalLine(workout.Samples[1]);
    const std::string last = JournalLine(workout.Samples[2]);
    // Even the longest cut, which lacks only the line end, must not count: a number cut short
    // still reads as a number.
    for (std::size_t cut = 0; cut < last.size(); ++cut) {
        EXPECT_EQ(ReadJournal(whole + last.substr(0, cut)).Samples.size(), 2u) << cut;
    }
    // A bad line does not end the reading: `last`, behind them all, is still the third sample.
    EXPECT_EQ(ReadJournal(whole + "1;2;3;4;5\n" + "1;2;3;4;5;6;7\n" + "1;2;x;4;5;6\n" + "\n" +
                          "1;2;3;4;5;6 \n" + std::string("\0\0\0\n", 4) + "1;-2;3;4;5;6\n" +
                          "253402300800000;2;3;4;5;6\n" + "99999999999999999999;2;3;4;5;6\n" + last)
                  .Samples.size(),
              3u);
}

} // namespace
