/*
 * Sums up a workout in one pass: running counts come from the last sample, maxima and average
 * pulse from all of them.
 */
#include "workout/TWorkoutTotals.h"

#include <algorithm>

int WholePuls(TCurrency puls) {
    // Raw holds ten-thousandths: 725'000 gives 73, 724'999 gives 72; a negative pulse counts as 0.
    return static_cast<int>((std::max<std::int64_t>(puls.Raw, 0) + 5'000) / 10'000);
}

TWorkoutTotals SummarizeWorkout(const TWorkout& workout) {
    TWorkoutTotals totals;
    if (workout.Samples.empty()) {
        return totals;
    }
    const TWorkoutSample& first = workout.Samples.front();
    const TWorkoutSample& last = workout.Samples.back();
    totals.Start = first.Time;
    totals.TrainingMs = last.TrainingMs;
    totals.Strecke = last.Strecke;
    totals.Energie = last.Energie;
    std::int64_t pulsSum = 0;
    std::int64_t withPuls = 0;
    for (const TWorkoutSample& sample : workout.Samples) {
        totals.MaximumTempo.Raw = std::max(totals.MaximumTempo.Raw, sample.Tempo.Raw);
        const int puls = WholePuls(sample.Puls);
        // A pulse that rounds to 0 would drag the average down, so it is not counted.
        if (puls > 0) {
            pulsSum += puls;
            ++withPuls;
            totals.MaximumPuls = std::max(totals.MaximumPuls, puls);
        }
    }
    if (withPuls > 0) {
        // Half the divisor rounds half up: 70 and 71 give (141 + 1) / 2 = 71.
        totals.AveragePuls = static_cast<int>((pulsSum + withPuls / 2) / withPuls);
    }
    return totals;
}
