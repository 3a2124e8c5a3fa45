#pragma once

#include "tools/device-sim/TWorkout.h"

#include <cstdint>
#include <string>

// The record for `values` as a device sends it: a "key;value" line for each value, numbers with
// '.' and fixed places (Strecke 3, Tempo 1, Energie 1, Puls none), the status text always and
// the error text while there is one; every line ends with CR LF, as a microcontroller's println
// does, and an empty line ends the record. Pure function.
std::string RecordText(const TWorkoutValues& values);

// "h:mm:ss", the hours in as many digits as they take.
std::string TrainingTimeText(std::int64_t seconds);
