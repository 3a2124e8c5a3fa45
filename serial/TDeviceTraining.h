#pragma once

#include "common/TDateTime.h"
#include "common/TRegionalSettings.h"
#include "serial/TDeviceReader.h"
#include "training/TTrainingSource.h"

// A microcontroller on the serial link as the source of the training data answer. The device
// is opened once the window is open, and again at every other rate the operator chooses.
// Thread safe.
class TDeviceTraining final : public TTrainingSource {
public:
    TDeviceTraining(std::string device, TDeviceLog log, TClock clock, TRegionalSettings settings)
        : FReader(std::move(device), std::move(log)), FClock(std::move(clock)),
          FSettings(std::move(settings)) {}

    void AppendTrainingResponse(std::string& answer) const override;
    void UseBaudRate(int baudRate) override { FReader.Open(baudRate); }
    // Any thread: what the device has sent, and when.
    TDeviceSnapshot Snapshot() const { return FReader.Snapshot(); }

private:
    TDeviceReader FReader;
    const TClock FClock;
    const TRegionalSettings FSettings;
};
