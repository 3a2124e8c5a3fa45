#pragma once

#include "common/TDateTime.h"
#include "common/TMonotonicClock.h"
#include "common/TRegionalSettings.h"
#include "training/TTrainingSource.h"
#include "training/TTrainingState.h"

#include <cstdint>
#include <string>

// The simulated cross-trainer as the source of the training data answer. It reads `state`,
// which the program advances on its tick and must outlive this source; the training time runs on
// `trainingClock`, the status line tells `clock`. Thread safe.
class TSimulatedTraining final : public TTrainingSource {
public:
    TSimulatedTraining(const TTrainingState& state, TMonotonicClock trainingClock, TClock clock,
                       TRegionalSettings settings)
        : FState(state), FTrainingClock(std::move(trainingClock)), FClock(std::move(clock)),
          FSettings(std::move(settings)) {}

    void AppendTrainingResponse(std::string& answer) const override;

private:
    const TTrainingState& FState;
    const TMonotonicClock FTrainingClock;
    const TClock FClock;
    const TRegionalSettings FSettings;
};

// The simulation's training data answer, appended to `answer` (see AppendTrainingResponse): the
// training time is `trainingNow` less the start, both on the monotonic clock, so that setting the
// wall clock never moves it; speed 7,1 and pulse 92 are fixed. The wall `clock` is read twice, in
// the order of the lines: for the first status line and for choosing the second status line,
// which is there three seconds in ten. Thread safe (pure given its inputs); it takes no lock, so
// pass it a snapshot.
void AppendSimulatedTrainingResponse(std::string& answer, const TTrainingValues& values,
                                     TMonotonicMoment trainingNow, const TClock& clock,
                                     const TRegionalSettings& settings);

// The seconds the simulation shows for a training of `elapsedMs`: its magnitude, whole days
// dropped, the part below a second cut off. Thread safe.
std::uint64_t SimulatedTrainingSeconds(std::int64_t elapsedMs);
