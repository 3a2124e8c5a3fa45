#include "training/TSimulatedTraining.h"

#include "training/TTrainingResponse.h"

std::string TSimulatedTraining::TrainingResponse() const {
    // The snapshot first: a training clock read before it could lag behind a reset it shows.
    const TTrainingValues values = FState.Snapshot();
    return BuildTrainingResponse(values, FTrainingClock(), FClock, FSettings);
}
