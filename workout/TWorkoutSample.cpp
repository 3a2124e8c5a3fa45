/*
 * Trims a workout in place by distance alone: speed or pulse still changing keeps no sample.
 */
#include "workout/TWorkoutSample.h"

#include <algorithm>

void TrimToLastMovement(TWorkout& workout) {
    auto& samples = workout.Samples;
    if (samples.empty()) {
        return;
    }
    const TCurrency reachedStrecke = samples.back().Strecke;
    const auto reached = std::find_if(samples.begin(), samples.end(), [&](const auto& sample) {
        return sample.Strecke == reachedStrecke;
    });
    // The last sample matches itself, so `reached` is never `end()`; distances 1, 2, 2 keep two
    // samples.
    samples.erase(reached + 1, samples.end());
}
