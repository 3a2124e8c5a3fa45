#pragma once

#include "workout/TWorkoutSample.h"

#include <ctime>
#include <string>
#include <string_view>

// A workout's files are named by the local time of its beginning: "2026-12-17_18-05-12", then
// "_2", "_3", … where a file of that name exists already (two workouts in the hour that the end
// of summer time repeats). Thread safe.
std::string WorkoutFileStem(const std::tm& local);
// In the machine's time zone.
std::string WorkoutFileStem(TUtcMoment start);
std::string NumberedStem(const std::string& stem, int number);

inline constexpr std::string_view TcxExtension = ".tcx";
inline constexpr std::string_view JournalExtension = ".journal";

// True for a name this program gives a file, with `extension`: a stem as above, numbered or not.
bool IsWorkoutFileName(std::string_view name, std::string_view extension);
