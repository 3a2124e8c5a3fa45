#pragma once

#include "common/TFileHandle.h"
#include "common/TMonotonicClock.h"
#include "workout/TWorkoutFiles.h"
#include "workout/TWorkoutSample.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// The workouts' files in one folder: the journal of the workout in progress
// ("<start>.journal", a line a sample, synced to disk every few seconds), and a TCX file for each
// finished one ("<start>.tcx"). A journal left behind by a crash or a power cut becomes its TCX
// file at the next start. What fails (a folder that cannot be created or written, a full disk) is
// kept, in memory and in the journal, and tried again; each call says why it failed, in German.
//
// It has no thread of its own and blocks while it writes. Not thread safe: one owner drives it.
class TWorkoutJournal {
public:
    using TFailure = WorkoutFiles::TFailure;

    // The journal is synced at least this often while samples come.
    static constexpr std::chrono::seconds SyncInterval{5};
    // What failed is tried again this often, not at every call.
    static constexpr std::chrono::seconds RetryInterval{5};

    explicit TWorkoutJournal(std::filesystem::path folder) : FFolder(std::move(folder)) {}

    const std::filesystem::path& Folder() const { return FFolder; }

    // Creates the folder and turns every journal left in it into its TCX file. Once at start.
    TFailure Recover(TMonotonicMoment now);
    // Appends the samples of the workout in progress that it does not hold yet.
    TFailure Keep(const TWorkout& inProgress, TMonotonicMoment now);
    // Writes the finished workout as its TCX file and removes its journal. A workout that cannot
    // be written is kept for Retry.
    TFailure Finish(TWorkout workout, TMonotonicMoment now);
    // Tries again what failed: finished workouts and journals left behind. Nothing when nothing
    // waits.
    TFailure Retry(TMonotonicMoment now);
    // True while something waits to be written: a TCX file, a journal left behind, or lines of
    // the journal in progress.
    bool Waiting() const;

    // The TCX files written, by name, in order; for the caller to announce.
    std::vector<std::string> TakeWritten() { return std::exchange(FWritten, {}); }

private:
    struct TOpenJournal {
        std::string Stem;
        TFileHandle File;
        std::size_t SamplesTaken = 0;
        std::string Unwritten;
        bool Unsynced = false;
        TMonotonicMoment SyncedAt{};
    };

    TFailure WriteOut(TMonotonicMoment now, bool syncNow);
    TFailure WriteTcx(const TWorkout& workout);
    TFailure RecoverJournals();
    TFailure RecoverFolder();
    std::filesystem::path JournalPath(const std::string& stem) const;

    const std::filesystem::path FFolder;
    TOpenJournal FOpen;
    std::vector<TWorkout> FUnfinished;
    bool FJournalsLeft = false;
    // Journals whose TCX file is written but that could not be removed.
    std::vector<std::string> FStaleJournals;
    TMonotonicMoment FRetryAt{};
    std::vector<std::string> FWritten;
};
