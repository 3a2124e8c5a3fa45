#include "serial/TDeviceTraining.h"

#include "serial/TDeviceTrainingResponse.h"

std::string TDeviceTraining::TrainingResponse() const {
    return BuildDeviceTrainingResponse(FReader.Snapshot(), std::chrono::steady_clock::now(),
                                       FClock(), FSettings);
}
