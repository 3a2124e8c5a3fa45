/*
 * Tests the journal that keeps a running workout on disk and turns it into a TCX file. Keep
 * appends new samples to a file named after the start time, Finish writes the TCX file and removes
 * the journal, Recover does the same for journals found at a start, and Retry takes up what could
 * not be written. Each of them returns a failure text or nothing. The names of finished files
 * collect until TakeWritten hands them over, and Waiting tells whether a workout is still to be
 * written.
 */
#include "workout/TWorkoutJournal.h"

#include "TWorkoutMaker.h"
#include "support/TTempFolder.h"
#include "workout/TTcxText.h"
#include "workout/TWorkoutFileName.h"
#include "workout/TWorkoutJournalText.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

using namespace std::chrono_literals;

namespace {

// A file that is not there reads as an empty string.
std::string Read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// The temporary stream closes at the end of the statement, so the text is in the file when this
// returns.
void Write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// `samples` must not exceed the size of the workout: the iterator is not checked.
TWorkout Prefix(const TWorkout& workout, std::size_t samples) {
    return TWorkout{{workout.Samples.begin(), workout.Samples.begin() + samples}};
}

class WorkoutJournalTest : public testing::Test {
protected:
    std::string Stem() const { return WorkoutFileStem(Workout.Samples.front().Time); }

    TTempFolder Folder;
    // The fields are declared in the order they build on each other: Folder, Workouts, Journal.
    // None of these three levels exists at first, so a write has to create them.
    const std::filesystem::path Workouts = Folder.Path() / "data" / "quorvane" / "workouts";
    TWorkoutJournal Journal{Workouts};
    TSteppedClock Clock;
    const TWorkout Workout = MakeWorkout(20, [](int s) { return 100 + s; });
};

TEST_F(WorkoutJournalTest, AppendsEachSampleOnceToTheJournalOfItsWorkout) {
    // Takes 1, 8 and 15 of the 21 samples; the Keep after the loop brings the last six.
    for (std::size_t taken = 1; taken <= Workout.Samples.size(); taken += 7) {
        ASSERT_FALSE(Journal.Keep(Prefix(Workout, taken), Clock.Now()));
        Clock.Step(1s);
        // Written at once, the missing folders created.
        EXPECT_EQ(ReadJournal(Read(Workouts / (Stem() + ".journal"))).Samples,
                  Prefix(Workout, taken).Samples);
    }
    ASSERT_FALSE(Journal.Keep(Workout, Clock.Now()));
    // The same workout again: no sample is new, so nothing may be appended.
    ASSERT_FALSE(Journal.Keep(Workout, Clock.Now()));
    EXPECT_EQ(ReadJournal(Read(Workouts / (Stem() + ".journal"))).Samples, Workout.Samples);
}

TEST_F(WorkoutJournalTest, AFinishedWorkoutBecomesItsTcxFileAndItsJournalGoes) {
    // The journal gets only 10 samples; the TCX file must hold the 21 given to Finish.
    ASSERT_FALSE(Journal.Keep(Prefix(Workout, 10), Clock.Now()));
    ASSERT_FALSE(Journal.Finish(Workout, Clock.Now()));
    EXPECT_EQ(Journal.TakeWritten(), std::vector<std::string>{Stem() + ".tcx"});
    EXPECT_EQ(Read(Workouts / (Stem() + ".tcx")), TcxText(Workout));
    // Nothing else: no journal, no temporary file.
    EXPECT_EQ(TTempFolder::NamesIn(Workouts), std::set<std::string>{Stem() + ".tcx"});
    EXPECT_FALSE(Journal.Waiting());
}

TEST_F(WorkoutJournalTest, NeverWritesOverAFileThatIsThere) {
    std::filesystem::create_directories(Workouts);
    Write(Workouts / (Stem() + ".tcx"), "not ours");
    Write(Workouts / (Stem() + "_2.tcx"), "not ours either");
    ASSERT_FALSE(Journal.Finish(Workout, Clock.Now()));
    // The same start time again: the call before took _3, the first free number, so this one gets
    // _4.
    ASSERT_FALSE(Journal.Finish(Workout, Clock.Now()));
    EXPECT_EQ(Journal.TakeWritten(),
              (std::vector<std::string>{Stem() + "_3.tcx", Stem() + "_4.tcx"}));
    EXPECT_EQ(Read(Workouts / (Stem() + ".tcx")), "not ours");
    EXPECT_EQ(Read(Workouts / (Stem() + "_2.tcx")), "not ours either");
    EXPECT_EQ(Read(Workouts / (Stem() + "_4.tcx")), TcxText(Workout));
}

TEST_F(WorkoutJournalTest, AJournalLeftBehindBecomesItsTcxFileAtTheNextStart) {
    // A crash: the journal of one workout cut in the middle of a line, with ten seconds of
    // standing still at its end, and the temporary file of another one's TCX file.
    TWorkout standing = Workout;
    // Distance and energy stay as they were while the time goes on, so Recover has to drop these
    // ten samples for the file to equal that of Workout.
    for (int still = 1; still <= 10; ++still) {
        TWorkoutSample sample = Workout.Samples.back();
        sample.Time += std::chrono::seconds(still);
        sample.TrainingMs += 1000 * still;
        standing.Samples.push_back(sample);
    }
    std::string journal;
    for (const auto& sample : standing.Samples) {
        journal += JournalLine(sample);
    }
    // Two of six fields and no line end: not a sample.
    journal += "1797527140250;28";
    std::filesystem::create_directories(Workouts);
    Write(Workouts / (Stem() + ".journal"), journal);
    Write(Workouts / "2026-11-02_07-00-00.journal", "garbage\n");
    Write(Workouts / ".2026-11-01_07-00-00.tcx.tmp", "<half");
    Write(Workouts / "notes.journal", "someone else's");

    ASSERT_FALSE(Journal.Recover(Clock.Now()));
    EXPECT_EQ(Journal.TakeWritten(), std::vector<std::string>{Stem() + ".tcx"});
    EXPECT_EQ(Read(Workouts / (Stem() + ".tcx")), TcxText(Workout));
    // A journal without a sample is removed; what is not the program's own stays.
    EXPECT_EQ(
        TTempFolder::NamesIn(Workouts),
        (std::set<std::string>{Stem() + ".tcx", ".2026-11-01_07-00-00.tcx.tmp", "notes.journal"}));
    EXPECT_FALSE(Journal.Waiting());
}

TEST_F(WorkoutJournalTest, AFolderThatCannotBeCreatedIsReportedAndTriedAgain) {
    // Where the folder should be there is a file.
    std::filesystem::create_directories(Workouts.parent_path());
    Write(Workouts, "in the way");
    const auto failure = Journal.Recover(Clock.Now());
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "Ordner „" + Workouts.string() +
                            "“ lässt sich nicht anlegen: ein Teil des Pfades ist kein Ordner");
    EXPECT_TRUE(Journal.Keep(Prefix(Workout, 5), Clock.Now()));
    // The workout has to be held in memory until a write succeeds: the file is later expected to
    // have all 21 samples, though Keep was offered only 5.
    EXPECT_TRUE(Journal.Finish(Workout, Clock.Now()));
    EXPECT_TRUE(Journal.Waiting());

    std::filesystem::remove(Workouts);
    // Not before its time: a full disk is not tried ten times a second.
    Clock.Step(1s);
    // No failure here means only that nothing was tried: the way is free, yet Waiting stays true
    // until the interval has passed.
    EXPECT_FALSE(Journal.Retry(Clock.Now()));
    EXPECT_TRUE(Journal.Waiting());
    Clock.Step(TWorkoutJournal::RetryInterval);
    EXPECT_FALSE(Journal.Retry(Clock.Now()));
    EXPECT_FALSE(Journal.Waiting());
    EXPECT_EQ(Journal.TakeWritten(), std::vector<std::string>{Stem() + ".tcx"});
    EXPECT_EQ(Read(Workouts / (Stem() + ".tcx")), TcxText(Workout));
    EXPECT_EQ(TTempFolder::NamesIn(Workouts), std::set<std::string>{Stem() + ".tcx"});
}

} // namespace
