#pragma once

#include "common/TDateTime.h"
#include "common/TRegionalSettings.h"
#include "training/TTrainingSource.h"
#include "training/TTrainingState.h"

// The simulated cross-trainer as the source of the training data answer. It reads `state`,
// which the window advances on its tick and must outlive this source. Thread safe.
class TSimulatedTraining final : public TTrainingSource {
public:
    TSimulatedTraining(const TTrainingState& state, TClock clock, TRegionalSettings settings)
        : FState(state), FClock(std::move(clock)), FSettings(std::move(settings)) {}

    std::string TrainingResponse() const override;

private:
    const TTrainingState& FState;
    const TClock FClock;
    const TRegionalSettings FSettings;
};
