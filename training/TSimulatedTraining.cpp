#include "training/TSimulatedTraining.h"

#include "training/TTrainingResponse.h"

std::string TSimulatedTraining::TrainingResponse() const {
    return BuildTrainingResponse(FState.Snapshot(), FClock, FSettings);
}
