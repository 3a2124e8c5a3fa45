#pragma once

#include "common/TDateTime.h"
#include "common/TRegionalSettings.h"
#include "serial/TDeviceValues.h"

#include <string>

// The training data answer from the device's values, appended to `answer` in the lines and forms
// of the simulated one (see AppendTrainingResponse): the training time (the device's own, or the
// one counted from its records), distance, speed, energy and pulse, the wall clock `wallNow` as
// the first status line, and the device's status text as the second ("Stz2; " when it sent none,
// so that a line shown before is cleared). While the device is silent, or before its first
// record, the values stay as they were and the second status line says so. Thread safe: pure.
void AppendDeviceTrainingResponse(std::string& answer, const TDeviceSnapshot& snapshot,
                                  TDeviceSnapshot::TMoment now, TDateTime wallNow,
                                  const TRegionalSettings& settings);
