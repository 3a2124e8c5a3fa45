/*
 * Tests the keeper with a simulated device, a stepped clock and real files, from the first
 * movement to the finished TCX file. Start and Close return news of files written and of failures,
 * which the tests hand to the device's Tell or read directly. The workout in progress exists in
 * memory and in its journal, and the tests compare what is in memory with what ends up on disk.
 */
#include "TKeeperDevice.h"
#include "support/TTempFolder.h"
#include "workout/TTcxText.h"
#include "workout/TWorkoutHistory.h"
#include "workout/TWorkoutJournalText.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace std::chrono_literals;

namespace {

std::string Read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

class WorkoutKeeperTest : public testing::Test {
protected:
    TTempFolder Folder;
    const std::filesystem::path Workouts = Folder.Path() / "workouts";
    TSteppedClock Clock;
};

TEST_F(WorkoutKeeperTest, KeepsTheWorkoutInItsJournalAndWritesItWhenItEnds) {
    TWorkoutKeeper keeper(Workouts, Clock.UtcClock());
    TKeeperDevice device(keeper, Clock);
    device.Tell(keeper.Start(Clock.Now()));
    device.Train(60s, 0);
    // Standing still begins no workout, so there is no journal yet.
    EXPECT_EQ(TTempFolder::NamesIn(Workouts), std::set<std::string>{});

    device.Train(5min, 0.004);
    ASSERT_NE(keeper.InProgress(), nullptr);
    // A copy, since InProgress returns null once the workout has ended.
    const TWorkout inProgress = *keeper.InProgress();
    const std::set<std::string> names = TTempFolder::NamesIn(Workouts);
    ASSERT_EQ(names.size(), 1u);
    const std::string journal = *names.begin();
    EXPECT_EQ(ReadJournal(Read(Workouts / journal)).Samples, inProgress.Samples);

    // Ten minutes without movement end the workout and are cut from it, so the file says 300 s; at
    // 0.004 km a second that makes 1.2 km, or 12000 decimeters.
    device.Train(10min, 0);
    EXPECT_EQ(keeper.InProgress(), nullptr);
    const std::string tcx = journal.substr(0, journal.find('.')) + ".tcx";
    EXPECT_EQ(device.Written, std::vector<std::string>{tcx});
    EXPECT_EQ(TTempFolder::NamesIn(Workouts), std::set<std::string>{tcx});
    EXPECT_TRUE(device.Failures.empty());
    const auto entry = ReadWorkoutEntry(tcx, Read(Workouts / tcx));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->TrainingMs, 300'000);
    EXPECT_EQ(entry->DistanceDecimeters, 12'000);
    EXPECT_EQ(entry->AveragePuls, 125);
}

TEST_F(WorkoutKeeperTest, AfterACrashTheNextStartWritesWhatTheJournalHeld) {
    TWorkout inProgress;
    {
        TWorkoutKeeper keeper(Workouts, Clock.UtcClock());
        TKeeperDevice device(keeper, Clock);
        device.Tell(keeper.Start(Clock.Now()));
        // Standing first: a workout begins only when the distance grows over that of an earlier
        // record.
        device.Train(250ms, 0);
        device.Train(90s, 0.004);
        // Copied before the scope ends and takes the keeper with it.
        inProgress = *keeper.InProgress();
        // Gone without Close, as after kill -9: only its files remain.
    }
    TWorkoutKeeper keeper(Workouts, Clock.UtcClock());
    // A new keeper on the same folder: Start finds the journal and turns it into the TCX file.
    const TWorkoutNews news = keeper.Start(Clock.Now());
    EXPECT_TRUE(news.Failures.empty());
    ASSERT_EQ(news.Written.size(), 1u);
    EXPECT_EQ(Read(Workouts / news.Written[0]), TcxText(inProgress));
    EXPECT_EQ(TTempFolder::NamesIn(Workouts), std::set<std::string>{news.Written[0]});
}

TEST_F(WorkoutKeeperTest, TellsAFailureOnceAndLosesNothingOnceWritingWorksAgain) {
    std::filesystem::create_directories(Folder.Path());
    std::ofstream(Workouts) << "in the way";
    TWorkoutKeeper keeper(Workouts, Clock.UtcClock());
    TKeeperDevice device(keeper, Clock);
    device.Tell(keeper.Start(Clock.Now()));
    device.Train(250ms, 0);
    device.Train(30s, 0.004);
    const std::string reason = "Training nicht gespeichert: Ordner „" + Workouts.string() +
                               "“ lässt sich nicht anlegen: ein Teil des Pfades ist kein Ordner";
    // The folder is in the way from Start on and through the 30 s of training, yet the reason is
    // told once.
    EXPECT_EQ(device.Failures, std::vector<std::string>{reason});
    // Samples come once a second, so the final distance may reach a sample only during this second
    // of stillness. Trimming then drops what follows that sample, as is expected of the written
    // file.
    device.Train(1s, 0);
    TWorkout first = *keeper.InProgress();
    TrimToLastMovement(first);
    device.Train(10min, 0);
    EXPECT_EQ(keeper.InProgress(), nullptr);
    EXPECT_EQ(device.Failures, std::vector<std::string>{reason});
    EXPECT_TRUE(device.Written.empty());

    // The way is free again; a second workout has begun meanwhile.
    std::filesystem::remove(Workouts);
    // A retry comes due within these 20 s and writes the first workout while the second is still
    // being recorded.
    device.Train(20s, 0.004);
    ASSERT_EQ(device.Written.size(), 1u);
    EXPECT_EQ(Read(Workouts / device.Written[0]), TcxText(first));
    // Close ends the second workout and writes it without waiting for ten still minutes.
    device.Tell(keeper.Close(Clock.Now()));
    ASSERT_EQ(device.Written.size(), 2u);
    EXPECT_EQ(TTempFolder::NamesIn(Workouts),
              (std::set<std::string>{device.Written[0], device.Written[1]}));
    EXPECT_EQ(device.Failures, std::vector<std::string>{reason});

    // A new failure after all was written is told again.
    std::filesystem::rename(Workouts, Folder.Path() / "moved");
    std::ofstream(Workouts) << "in the way";
    device.Train(10s, 0.004);
    // Both texts are the same: it is the success in between, not a different reason, that lets the
    // failure be told again.
    EXPECT_EQ(device.Failures, (std::vector<std::string>{reason, reason}));
}

} // namespace
