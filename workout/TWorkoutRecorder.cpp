#include "workout/TWorkoutRecorder.h"

#include <utility>

namespace {

std::int64_t Milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// A count that falls back has started again from zero: an Arduino does so each time its port is
// opened. Each count on its own, so that one reset alone never adds the other's whole count again.
struct TRestart {
    bool Strecke = false;
    bool Energie = false;

    bool Any() const { return Strecke || Energie; }
};

TRestart Restarted(const std::optional<TWorkoutValues>& before, const TWorkoutValues& values) {
    if (!before) {
        return {};
    }
    return {values.Strecke.Raw < before->Strecke.Raw, values.Energie.Raw < before->Energie.Raw};
}

} // namespace

std::vector<TWorkout> TWorkoutRecorder::Record(const TWorkoutValues& values, TMonotonicMoment now) {
    // A sample due at this very moment is taken with this record's values, below.
    std::vector<TWorkout> ended = Advance(now, false);
    const TRestart restarted = Restarted(FLast, values);
    if (FActive) {
        Continue(values, restarted.Strecke, restarted.Energie, now);
    } else if (FLast && !restarted.Any() && values.Strecke.Raw > FLast->Strecke.Raw) {
        Begin(*FLast, now);
        Continue(values, false, false, now);
    }
    FLast = values;
    FLastRecordAt = now;
    if (FActive) {
        TakeSamples(now, true);
    }
    return ended;
}

std::vector<TWorkout> TWorkoutRecorder::Tick(TMonotonicMoment now) {
    return Advance(now, true);
}

std::optional<TWorkout> TWorkoutRecorder::End(TMonotonicMoment now) {
    std::vector<TWorkout> ended = Advance(now, true);
    if (!ended.empty()) {
        return std::move(ended.front());
    }
    if (!FActive) {
        return std::nullopt;
    }
    return Finish();
}

std::vector<TWorkout> TWorkoutRecorder::Advance(TMonotonicMoment now, bool samplesAtNow) {
    std::vector<TWorkout> ended;
    if (!FActive) {
        return ended;
    }
    if (FRunningSince) {
        // The pause begins where the device counts as silent, whenever the caller notices.
        const TMonotonicMoment pauseAt = FLastRecordAt + PauseAfter;
        if (now > pauseAt) {
            TakeSamples(pauseAt, true);
            FTrainingMsBeforeRun += Milliseconds(pauseAt - *FRunningSince);
            FRunningSince.reset();
        } else {
            TakeSamples(now, samplesAtNow);
        }
    }
    if (now - FLastMovementAt >= StillnessLimit) {
        ended.push_back(Finish());
    }
    return ended;
}

void TWorkoutRecorder::TakeSamples(TMonotonicMoment until, bool includingUntil) {
    while (FNextSampleAt < until || (includingUntil && FNextSampleAt == until)) {
        TWorkoutSample sample;
        // Moments counted on the monotonic clock from the beginning, so that a wall clock set back
        // meanwhile never puts a sample before the one it follows.
        sample.Time = FStartedAtUtc + std::chrono::duration_cast<std::chrono::milliseconds>(
                                          FNextSampleAt - FStartedAt);
        sample.TrainingMs = FTrainingMsBeforeRun + Milliseconds(FNextSampleAt - *FRunningSince);
        sample.Strecke = FNow.Strecke;
        sample.Tempo = FNow.Tempo;
        sample.Energie = FNow.Energie;
        sample.Puls = FNow.Puls;
        FWorkout.Samples.push_back(sample);
        FNextSampleAt += SampleInterval;
    }
}

void TWorkoutRecorder::Begin(const TWorkoutValues& before, TMonotonicMoment now) {
    FActive = true;
    FWorkout = {};
    FStartedAt = now;
    FStartedAtUtc = FUtcClock();
    // The movement up to the first growing record belongs to the workout.
    FReachedStrecke = {};
    FReachedEnergie = {};
    FBaseStrecke = before.Strecke;
    FBaseEnergie = before.Energie;
    FNow = {};
    FTrainingMsBeforeRun = 0;
    FRunningSince = now;
    FLastMovementAt = now;
    FNextSampleAt = now;
}

void TWorkoutRecorder::Continue(const TWorkoutValues& values, bool streckeRestarted,
                                bool energieRestarted, TMonotonicMoment now) {
    if (streckeRestarted) {
        FReachedStrecke = FNow.Strecke;
        FBaseStrecke = {};
    }
    if (energieRestarted) {
        FReachedEnergie = FNow.Energie;
        FBaseEnergie = {};
    }
    const TCurrency strecke{FReachedStrecke.Raw + values.Strecke.Raw - FBaseStrecke.Raw};
    const TCurrency energie{FReachedEnergie.Raw + values.Energie.Raw - FBaseEnergie.Raw};
    if (strecke.Raw > FNow.Strecke.Raw) {
        FLastMovementAt = now;
    }
    FNow = {strecke, values.Tempo, energie, values.Puls};
    if (!FRunningSince) {
        // Back from a pause: training time runs again from this record on.
        FRunningSince = now;
        FNextSampleAt = now;
    }
}

TWorkout TWorkoutRecorder::Finish() {
    FActive = false;
    FRunningSince.reset();
    TWorkout workout = std::exchange(FWorkout, {});
    TrimToLastMovement(workout);
    return workout;
}
