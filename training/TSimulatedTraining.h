#pragma once

#include "common/TDateTime.h"
#include "common/TMonotonicClock.h"
#include "common/TRegionalSettings.h"
#include "training/TTrainingSource.h"
#include "training/TTrainingState.h"

// The simulated cross-trainer as the source of the training data answer. It reads `state`,
// which the window advances on its tick and must outlive this source; the training time runs on
// `trainingClock`, the status line tells `clock`. Thread safe.
class TSimulatedTraining final : public TTrainingSource {
public:
    TSimulatedTraining(const TTrainingState& state, TMonotonicClock trainingClock, TClock clock,
                       TRegionalSettings settings)
        : FState(state), FTrainingClock(std::move(trainingClock)), FClock(std::move(clock)),
          FSettings(std::move(settings)) {}

    std::string TrainingResponse() const override;

private:
    const TTrainingState& FState;
    const TMonotonicClock FTrainingClock;
    const TClock FClock;
    const TRegionalSettings FSettings;
};
