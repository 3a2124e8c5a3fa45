#pragma once

#include "serial/TDeviceRecord.h"

#include <chrono>
#include <optional>

// The device's values as its records have left them: each record replaces what it names, and its
// status text replaces the last one. Zeros before the first record. Thread safe: a plain value.
struct TDeviceValues {
    TCurrency Strecke;
    TCurrency Tempo;
    TCurrency Energie;
    TCurrency Puls;
    std::optional<std::int64_t> TrainingzeitMs;
    std::string Stz2S;
    std::string Stz2F;

    void Apply(const TDeviceRecord& record);
};

// A device that has sent no complete record for this long is taken as silent.
inline constexpr std::chrono::seconds DeviceSilenceLimit{3};

// One consistent copy of what the device has sent, and when, on the monotonic clock, so that a
// clock set back never makes the training time run backwards. Thread safe: a plain value.
struct TDeviceSnapshot {
    using TMoment = std::chrono::steady_clock::time_point;

    TDeviceValues Values;
    std::optional<TMoment> LastRecordAt;
    // The training time counted here for a device that sends none: the time its records span.
    // Like the values, it stands while no record comes, and a silence (or an unplug, or a board
    // that restarts slower than the silence limit) adds nothing, so it goes on from where it
    // stood once records come again.
    TMoment::duration CountedTrainingTime{};

    // Records arrived at `now`.
    void RecordsArrived(TMoment now);
};
