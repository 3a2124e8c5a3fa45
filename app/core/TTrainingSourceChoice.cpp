/*
 * Turns settings into working choices: an empty device name gives the simulation, any other name
 * the device reader, and a position in the baud rate list gives the number written there.
 */
#include "app/core/TTrainingSourceChoice.h"

#include "serial/TDeviceTraining.h"
#include "serial/TSerialSettings.h"
#include "training/TSimulatedTraining.h"

std::unique_ptr<TTrainingSource> ChooseTrainingSource(const TCoreServices& services,
                                                      const TTrainingState& simulation,
                                                      TDeviceLog log) {
    if (services.SerialDevice.empty()) {
        return std::make_unique<TSimulatedTraining>(simulation, services.TrainingClock,
                                                    services.Clock, services.RegionalSettings);
    }
    return std::make_unique<TDeviceTraining>(services.SerialDevice, std::move(log), services.Clock,
                                             services.RegionalSettings);
}

std::optional<int> BaudRateOfItem(int index) {
    const std::vector<std::string>& rates = BaudRates();
    // The sign is tested first, since the cast would turn -1 into a huge index. With three rates,
    // 0 to 2 pass and 3 gives nothing.
    if (index < 0 || static_cast<std::size_t>(index) >= rates.size()) {
        return std::nullopt;
    }
    return std::stoi(rates[static_cast<std::size_t>(index)]);
}
