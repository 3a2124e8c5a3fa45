#pragma once

#include "common/TCurrency.h"

#include <cstdint>
#include <optional>
#include <string>

// What one record of the device named: a value for each key it sent and could be trusted, none
// for the others. Thread safe: a plain value.
struct TDeviceRecord {
    std::optional<TCurrency> Strecke;
    std::optional<TCurrency> Tempo;
    std::optional<TCurrency> Energie;
    std::optional<TCurrency> Puls;
    std::optional<std::int64_t> TrainingzeitMs;
    // The second status line; empty when the record carried none.
    std::string Stz2S;
    std::string Stz2F;
};
