#pragma once

#include "workout/TWorkoutSample.h"

#include <cstdint>

// What a workout came to, as its last sample and all its samples tell. Thread safe: a plain value.
struct TWorkoutTotals {
    TUtcMoment Start{};
    std::int64_t TrainingMs = 0;
    TCurrency Strecke;      // km
    TCurrency Energie;      // kcal
    TCurrency MaximumTempo; // km/h
    // Whole beats a minute over the samples that had a pulse; 0 when none had one.
    int AveragePuls = 0;
    int MaximumPuls = 0;

    friend bool operator==(const TWorkoutTotals&, const TWorkoutTotals&) = default;
};

// Thread safe: a pure function. An empty workout has zero totals.
TWorkoutTotals SummarizeWorkout(const TWorkout& workout);

// Whole beats a minute, rounded half up.
int WholePuls(TCurrency puls);
