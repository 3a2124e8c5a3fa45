#pragma once

#include <stdint.h>

// What the second status line says; Training sends none, which clears the line.
enum class TBoardStatus : uint8_t {
    Ready,           // no training time yet since the board started
    Training,        // the machine moves
    Pause,           // it stands after some training
    TurnSensorStuck, // the turn line has been active too long
};

// One record's values in whole units of the board: integers only, so that the text is exact.
struct TRecordValues {
    uint32_t DistanceMm = 0;
    uint32_t SpeedMilliKmh = 0;
    uint32_t EnergyMilliKcal = 0;
    uint32_t PulseBpm = 0;
    uint32_t TrainingSeconds = 0;
    uint32_t Turns = 0;
    TBoardStatus Status = TBoardStatus::Ready;
};
