#pragma once

#include "TSteppedClock.h"
#include "workout/TWorkoutSample.h"

#include <functional>

// A workout of `seconds` + 1 samples, one a second from `start`: 3 m and 0.05 kcal a second, 10.8
// km/h, the pulse that `puls` gives for each second.
inline TWorkout MakeWorkout(int seconds, const std::function<double(int)>& puls,
                            TUtcMoment start = TSteppedClock::WallStart) {
    TWorkout workout;
    for (int second = 0; second <= seconds; ++second) {
        TWorkoutSample sample;
        sample.Time = start + std::chrono::seconds(second);
        sample.TrainingMs = second * 1000;
        sample.Strecke = TCurrency{30LL * second};
        sample.Tempo = Km(10.8);
        sample.Energie = TCurrency{500LL * second};
        sample.Puls = Km(puls(second));
        workout.Samples.push_back(sample);
    }
    return workout;
}
