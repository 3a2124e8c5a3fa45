#pragma once

#include "workout/TWorkoutSample.h"

#include <string>
#include <string_view>

// The journal of a workout in progress is plain text, one line a sample, so that a crash while a
// line is written costs that line only: "utc-ms;training-ms;Strecke;Tempo;Energie;Puls" with the
// values as their raw fixed-point integers. Thread safe: pure functions.
std::string JournalLine(const TWorkoutSample& sample);
// The samples of every whole line; a line cut short by a crash, and any line that is not a
// sample, are left out.
TWorkout ReadJournal(std::string_view text);
