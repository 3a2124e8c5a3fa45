#pragma once

#include "workout/TWorkoutJournal.h"
#include "workout/TWorkoutRecorder.h"

#include <string>
#include <vector>

// What a call of the keeper has to tell the event log.
struct TWorkoutNews {
    // "Training nicht gespeichert: …", once for each trouble: not again until all that waited
    // is written.
    std::vector<std::string> Failures;
    // The TCX files written, by name.
    std::vector<std::string> Written;
};

// The box's record of the workouts: the recorder fed with the device's records, the samples of
// the workout in progress kept in its journal, each finished workout written as a TCX file, and
// whatever failed tried again. It has no thread of its own and writes (and syncs) while it is
// called. Not thread safe: one owner drives it, with the monotonic clock's moments.
class TWorkoutKeeper {
public:
    TWorkoutKeeper(std::filesystem::path folder, TUtcClock utcClock)
        : FRecorder(std::move(utcClock)), FJournal(std::move(folder)) {}

    // Once, before the first record: creates the folder and recovers journals left behind.
    TWorkoutNews Start(TMonotonicMoment now);
    // Each record of the device.
    TWorkoutNews Record(const TWorkoutValues& values, TMonotonicMoment now);
    // Each moment without a record (the caller's tick; at least once a second).
    TWorkoutNews Tick(TMonotonicMoment now);
    // The window closes: the workout in progress ends and is written.
    TWorkoutNews Close(TMonotonicMoment now);

    const TWorkout* InProgress() const { return FRecorder.InProgress(); }
    const std::filesystem::path& Folder() const { return FJournal.Folder(); }

private:
    TWorkoutNews Keep(std::vector<TWorkout> ended, TMonotonicMoment now);
    void Tell(const WorkoutFiles::TFailure& failure, TWorkoutNews& news);

    TWorkoutRecorder FRecorder;
    TWorkoutJournal FJournal;
    bool FTroubleTold = false;
};
