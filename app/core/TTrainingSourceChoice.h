#pragma once

#include "app/core/TCoreServices.h"
#include "serial/TDeviceLog.h"
#include "training/TTrainingSource.h"
#include "training/TTrainingState.h"

#include <memory>
#include <optional>

// The simulation, or the device named by `services.SerialDevice` when there is one. `simulation`
// must outlive the source; `log` is called on the device reader's thread.
std::unique_ptr<TTrainingSource> ChooseTrainingSource(const TCoreServices& services,
                                                      const TTrainingState& simulation,
                                                      TDeviceLog log);

// The rate of the "Baud Rate" item at `index`; nothing for typed text (index -1).
std::optional<int> BaudRateOfItem(int index);
