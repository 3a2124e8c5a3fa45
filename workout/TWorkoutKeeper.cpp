#include "workout/TWorkoutKeeper.h"

TWorkoutNews TWorkoutKeeper::Start(TMonotonicMoment now) {
    TWorkoutNews news;
    Tell(FJournal.Recover(now), news);
    news.Written = FJournal.TakeWritten();
    return news;
}

TWorkoutNews TWorkoutKeeper::Record(const TWorkoutValues& values, TMonotonicMoment now) {
    return Keep(FRecorder.Record(values, now), now);
}

TWorkoutNews TWorkoutKeeper::Tick(TMonotonicMoment now) {
    return Keep(FRecorder.Tick(now), now);
}

TWorkoutNews TWorkoutKeeper::Close(TMonotonicMoment now) {
    std::vector<TWorkout> ended;
    if (std::optional<TWorkout> workout = FRecorder.End(now)) {
        ended.push_back(std::move(*workout));
    }
    return Keep(std::move(ended), now);
}

TWorkoutNews TWorkoutKeeper::Keep(std::vector<TWorkout> ended, TMonotonicMoment now) {
    TWorkoutNews news;
    WorkoutFiles::TFailure failure = FJournal.Retry(now);
    for (TWorkout& workout : ended) {
        WorkoutFiles::TFailure finished = FJournal.Finish(std::move(workout), now);
        failure = failure ? failure : finished;
    }
    if (const TWorkout* inProgress = FRecorder.InProgress()) {
        WorkoutFiles::TFailure kept = FJournal.Keep(*inProgress, now);
        failure = failure ? failure : kept;
    }
    Tell(failure, news);
    news.Written = FJournal.TakeWritten();
    return news;
}

void TWorkoutKeeper::Tell(const WorkoutFiles::TFailure& failure, TWorkoutNews& news) {
    if (!failure) {
        // A trouble is over once all that waited is written; the next one is told again.
        if (!FJournal.Waiting()) {
            FTroubleTold = false;
        }
        return;
    }
    // One line for a trouble, whichever file meets it (a full disk fails the journal and then
    // the TCX file), not one a second.
    if (!FTroubleTold) {
        FTroubleTold = true;
        news.Failures.push_back("Training nicht gespeichert: " + *failure);
    }
}
