/*
 * Tests how finished workouts are read back from their TCX files and listed as JSON. Workouts made
 * at known rates go to disk through the journal's Finish, ReadWorkoutFolder or ReadWorkoutEntry
 * turns the files into entries, and WorkoutHistoryJson or WorkoutListJson prints them newest
 * first. A made workout gains 3 m and 0.05 kcal a second, so the expected totals follow from its
 * length.
 */
#include "workout/TWorkoutHistory.h"

#include "TWorkoutMaker.h"
#include "support/TTempFolder.h"
#include "workout/TTcxText.h"
#include "workout/TWorkoutFiles.h"
#include "workout/TWorkoutJournal.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST(WorkoutHistory, ListsTheFolderSTcxFilesNewestFirst) {
    TTempFolder folder;
    TWorkoutJournal journal(folder.Path());
    // The pulse runs through the 21 values from 110 to 130, so its average rounds to 120; 1800 s
    // give 5400 m and 90 kcal.
    const TWorkout morning = MakeWorkout(1800, [](int s) { return 110 + s % 21; });
    // Starts after midnight UTC: 17:05:12.250 plus 9 h and 500 ms is 02:05:12.750 of the next day.
    // Without a pulse the average is written as 0.
    const TWorkout evening = MakeWorkout(
        600, [](int) { return 0; }, TSteppedClock::WallStart + 9h + 500ms);
    ASSERT_FALSE(journal.Finish(morning, {}));
    ASSERT_FALSE(journal.Finish(evening, {}));
    // The names depend on the machine's time zone, so they are taken from the journal, in the
    // order of finishing, and not spelled out.
    const std::vector<std::string> names = journal.TakeWritten();
    ASSERT_EQ(names.size(), 2u);
    // Not the program's, or not readable as its own: left out.
    std::ofstream(folder.Path() / "notes.tcx") << TcxText(morning);
    std::ofstream(folder.Path() / "2026-01-01_00-00-00.tcx") << "<TrainingCenterDatabase/>";
    std::ofstream(folder.Path() / "2026-01-01_00-00-01.journal") << "1;2;3;4;5;6\n";
    std::filesystem::create_directory(folder.Path() / "2026-01-01_00-00-02.tcx");

    EXPECT_EQ(WorkoutHistoryJson(ReadWorkoutFolder(folder.Path())),
              "[\n"
              "{\"name\":\"" +
                  names[1] +
                  "\",\"start\":\"2026-12-18T02:05:12.750Z\",\"seconds\":600.000,"
                  "\"meters\":1800.0,\"kcal\":30,\"pulse\":0},\n"
                  "{\"name\":\"" +
                  names[0] +
                  "\",\"start\":\"2026-12-17T17:05:12.250Z\",\"seconds\":1800.000,"
                  "\"meters\":5400.0,\"kcal\":90,\"pulse\":120}\n"
                  "]\n");
}

TEST(WorkoutHistory, AFolderThatIsNotThereHasNoWorkouts) {
    TTempFolder folder;
    EXPECT_TRUE(ReadWorkoutFolder(folder.Path() / "missing").empty());
    EXPECT_EQ(WorkoutHistoryJson({}), "[\n]\n");
}

TEST(WorkoutHistory, ReadsTheTotalsOfTheLapNotOfItsTrackPoints) {
    // The lap without heart rates: the track points' own are no average.
    TWorkout workout = MakeWorkout(3, [](int) { return 0; });
    std::string tcx = TcxText(workout);
    // Only the track point at 1 s has this text: the lap's own distance is 9.0, so the pulse lands
    // in the point and not in the lap.
    const std::string point = "<DistanceMeters>3.0</DistanceMeters>";
    tcx.insert(tcx.find(point) + point.size(), "<HeartRateBpm><Value>99</Value></HeartRateBpm>");
    const auto entry = ReadWorkoutEntry("2026-12-17_18-05-12.tcx", tcx);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->AveragePuls, 0);
    EXPECT_EQ(entry->DistanceDecimeters, 90);
    EXPECT_EQ(entry->TrainingMs, 3000);
    // A name is written as JSON whatever it holds.
    TWorkoutEntry odd = *entry;
    odd.Name = "a\"b\\c\n";
    EXPECT_NE(WorkoutHistoryJson({odd}).find(R"("name":"a\"b\\c\u000a")"), std::string::npos);
}

// The workout in progress is shown with the totals its file will have once it is written.
TEST(WorkoutHistory, AWorkoutComesToWhatItsFileSays) {
    TTempFolder folder;
    TWorkoutJournal journal(folder.Path());
    // Fractional, missing and very high pulses: however the file rounds or limits them, the entry
    // made from memory must come to the same value.
    for (const auto& puls :
         std::vector<std::function<double(int)>>{[](int s) { return 110.4 + s % 21; },
                                                 [](int) { return 0; }, [](int) { return 300; }}) {
        // Energy that rounds up to a whole calorie.
        TWorkout workout = MakeWorkout(95, puls);
        // In ten-thousandths of a kcal, so 47.5123.
        workout.Samples.back().Energie = TCurrency{475'123};
        ASSERT_FALSE(journal.Finish(workout, {}));
        const std::vector<std::string> names = journal.TakeWritten();
        ASSERT_EQ(names.size(), 1u);
        std::string tcx;
        ASSERT_FALSE(WorkoutFiles::ReadWholeFile(folder.Path() / names[0], tcx));
        EXPECT_EQ(ReadWorkoutEntry(names[0], tcx), WorkoutEntryOf(workout, names[0]));
        // The three workouts start at the same moment; with this file left in place the next one
        // would get a numbered name.
        std::filesystem::remove(folder.Path() / names[0]);
    }
}

TEST(WorkoutHistory, TheListHoldsTheWorkoutInProgressAndTheHistoryOnOneLine) {
    TWorkoutEntry older = WorkoutEntryOf(MakeWorkout(10, [](int) { return 0; }), "a.tcx");
    TWorkoutEntry newer =
        WorkoutEntryOf(MakeWorkout(
                           20, [](int) { return 130; }, TSteppedClock::WallStart + 1h),
                       "b.tcx");
    EXPECT_EQ(WorkoutListJson(std::nullopt, {}), R"({"current":null,"workouts":[]})");
    // Made without a name, so its JSON has no name key. Its 1834 s give 91.7 kcal, shown as 92;
    // the 0.5 kcal of the ten-second workout are shown as 1.
    TWorkoutEntry current = WorkoutEntryOf(MakeWorkout(
        1834, [](int) { return 128; }, TSteppedClock::WallStart + 2h));
    // Passed oldest first, expected newest first.
    EXPECT_EQ(WorkoutListJson(current, {older, newer}),
              R"({"current":{"start":"2026-12-17T19:05:12.250Z","seconds":1834.000,)"
              R"("meters":5502.0,"kcal":92,"pulse":128},"workouts":[)"
              R"({"name":"b.tcx","start":"2026-12-17T18:05:12.250Z","seconds":20.000,)"
              R"("meters":60.0,"kcal":1,"pulse":130},)"
              R"({"name":"a.tcx","start":"2026-12-17T17:05:12.250Z","seconds":10.000,)"
              R"("meters":30.0,"kcal":1,"pulse":0}]})");
}

} // namespace
