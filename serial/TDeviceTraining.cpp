#include "serial/TDeviceTraining.h"

#include "serial/TDeviceTrainingResponse.h"

void TDeviceTraining::AppendTrainingResponse(std::string& answer) const {
    AppendDeviceTrainingResponse(answer, FReader.Snapshot(), std::chrono::steady_clock::now(),
                                 FClock(), FSettings);
}
