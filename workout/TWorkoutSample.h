#pragma once

#include "common/TCurrency.h"

#include <chrono>
#include <cstdint>
#include <vector>

// A moment on the wall clock in UTC, to the millisecond. It only names moments: durations are
// measured on the monotonic clock.
using TUtcMoment = std::chrono::sys_time<std::chrono::milliseconds>;

// The workout as it stood at one second of training. Distance and energy count from the workout's
// beginning, across every restart of the device; speed and pulse are the device's own. Thread
// safe: a plain value.
struct TWorkoutSample {
    TUtcMoment Time{};
    // Training time at this sample: paused time is not training time.
    std::int64_t TrainingMs = 0;
    TCurrency Strecke; // km
    TCurrency Tempo;   // km/h
    TCurrency Energie; // kcal
    TCurrency Puls;    // 1/min, 0 without one

    friend bool operator==(const TWorkoutSample&, const TWorkoutSample&) = default;
};

// One workout: its samples, one a second of training, the first at its beginning. Never empty
// once recorded. Thread safe: a plain value.
struct TWorkout {
    std::vector<TWorkoutSample> Samples;
};

// A workout ends with its last movement: the samples after the first one that reached the final
// distance are stillness before the end and are left out.
void TrimToLastMovement(TWorkout& workout);
