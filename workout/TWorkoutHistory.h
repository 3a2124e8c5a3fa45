#pragma once

#include "workout/TWorkoutSample.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One past workout as the history lists it. Thread safe: a plain value.
struct TWorkoutEntry {
    std::string Name; // of its TCX file
    TUtcMoment Start{};
    std::int64_t TrainingMs = 0;
    std::int64_t DistanceDecimeters = 0;
    int Calories = 0;
    int AveragePuls = 0; // 0 without a pulse

    friend bool operator==(const TWorkoutEntry&, const TWorkoutEntry&) = default;
};

// The totals of a TCX file as this program writes it; none for anything else. Thread safe.
std::optional<TWorkoutEntry> ReadWorkoutEntry(std::string name, std::string_view tcx);

// The history as the dashboard reads it, newest first:
// [{"name":"2026-12-17_18-05-12.tcx","start":"2026-12-17T17:05:12.000Z","seconds":1834.5,
//   "meters":5210.3,"kcal":312,"pulse":128}, …] ("pulse" 0 without one). Thread safe.
std::string WorkoutHistoryJson(std::vector<TWorkoutEntry> entries);

// What a workout comes to as its TCX file gives it: the same totals, under `name`. Thread safe.
TWorkoutEntry WorkoutEntryOf(const TWorkout& workout, std::string name = {});

// The whole list the dashboard reads, on one line: {"current":null,"workouts":[…]} with the
// history as WorkoutHistoryJson gives it, or with "current" the workout in progress, its fields
// those of an entry but "name". Thread safe.
std::string WorkoutListJson(const std::optional<TWorkoutEntry>& current,
                            std::vector<TWorkoutEntry> entries);

// The entries of the folder's TCX files that bear a name this program gives; files it cannot
// read or did not write are left out. An empty list for a folder that is not there.
std::vector<TWorkoutEntry> ReadWorkoutFolder(const std::filesystem::path& folder);
