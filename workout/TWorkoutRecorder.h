#pragma once

#include "common/TMonotonicClock.h"
#include "workout/TWorkoutSample.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// What one record of the device said that a workout keeps: counts since the device started
// (distance, energy) and values of the moment (speed, pulse). Thread safe: a plain value.
struct TWorkoutValues {
    TCurrency Strecke; // km
    TCurrency Tempo;   // km/h
    TCurrency Energie; // kcal
    TCurrency Puls;    // 1/min, 0 without one
};

// The wall clock in UTC, read once at the beginning of each workout to name its moments.
using TUtcClock = std::function<TUtcMoment()>;

// Makes workouts of the device's records, one sample a second. A workout begins with the first
// record whose distance grows, and ends 10 minutes after its last movement, or when told; either
// way its samples end with that movement, the stillness after it left out. A device that falls
// silent pauses it from where it counts as silent (3 s after its last record) to its next record;
// one that restarts (its counts falling back) continues it, its new counts added to what was
// reached. Paused time is not training time.
//
// It has no thread, no file and no clock of its own: it is told each record and each moment
// without one (the caller's tick), on the monotonic clock. Not thread safe: one owner drives it.
class TWorkoutRecorder {
public:
    // Without movement for this long a workout ends.
    static constexpr std::chrono::minutes StillnessLimit{10};
    // A device without a record for this long pauses the workout (its silence limit).
    static constexpr std::chrono::seconds PauseAfter{3};
    static constexpr std::chrono::seconds SampleInterval{1};

    explicit TWorkoutRecorder(TUtcClock utcClock) : FUtcClock(std::move(utcClock)) {}

    // A record of the device at `now`. Returns the workouts that ended before it (at most one).
    std::vector<TWorkout> Record(const TWorkoutValues& values, TMonotonicMoment now);
    // A moment without a record. Returns the workout that ended by `now`, if one did.
    std::vector<TWorkout> Tick(TMonotonicMoment now);
    // Ends the workout in progress (the window closes), if there is one.
    std::optional<TWorkout> End(TMonotonicMoment now);

    // The workout in progress, with every sample taken so far; none between workouts.
    const TWorkout* InProgress() const { return FActive ? &FWorkout : nullptr; }
    // True while the workout in progress is paused by a silent device.
    bool Paused() const { return FActive && !FRunningSince; }

private:
    // Takes the samples due by `now` (those due at `now` itself only with `samplesAtNow`) and
    // ends the workout that has stood still too long.
    std::vector<TWorkout> Advance(TMonotonicMoment now, bool samplesAtNow);
    void TakeSamples(TMonotonicMoment until, bool includingUntil);
    void Begin(const TWorkoutValues& before, TMonotonicMoment now);
    void Continue(const TWorkoutValues& values, bool streckeRestarted, bool energieRestarted,
                  TMonotonicMoment now);
    TWorkout Finish();

    const TUtcClock FUtcClock;

    // The device's last record, as it sent it.
    std::optional<TWorkoutValues> FLast;
    TMonotonicMoment FLastRecordAt{};

    bool FActive = false;
    TWorkout FWorkout;
    TMonotonicMoment FStartedAt{};
    TUtcMoment FStartedAtUtc{};
    // The workout's distance and energy where the device's counts were `FBase`.
    TCurrency FReachedStrecke, FReachedEnergie;
    TCurrency FBaseStrecke, FBaseEnergie;
    // The workout's values now.
    TWorkoutValues FNow;
    std::int64_t FTrainingMsBeforeRun = 0;
    // Since when it runs; none while paused.
    std::optional<TMonotonicMoment> FRunningSince;
    TMonotonicMoment FLastMovementAt{};
    TMonotonicMoment FNextSampleAt{};
};
