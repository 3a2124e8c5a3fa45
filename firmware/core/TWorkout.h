#pragma once

#include "firmware/core/TPulseMeter.h"
#include "firmware/core/TRecordValues.h"
#include "firmware/core/TTurnSignal.h"
#include "firmware/core/TTurnTimes.h"

#include <stdint.h>

// Everything the board knows since it started, fed with the edges of its two sensor lines and
// asked for the values of a record. Times are milliseconds of the board's clock, in order.
class TWorkout {
public:
    TWorkout(bool turnLineActive, uint32_t nowMs);

    void TurnLine(bool active, uint32_t nowMs);
    void Beat(uint32_t nowMs);
    TRecordValues Values(uint32_t nowMs) const;

private:
    TTurnSignal FTurnSignal;
    TTurnTimes FTurnTimes;
    TPulseMeter FPulseMeter;
};
