#pragma once

#include "workout/TWorkoutSample.h"

#include <string>

// One workout as a Training Center Database v2 file: sport "Other", one lap with the totals (time,
// distance, calories, average and maximum heart rate), and a track point for each sample with its
// time, distance and, where there was one, heart rate. Thread safe: a pure function. The workout
// must have at least one sample.
std::string TcxText(const TWorkout& workout);
