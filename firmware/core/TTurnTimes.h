#pragma once

#include "firmware/core/TBoardSettings.h"

#include <stdint.h>

// The times of the recent turns, and what follows from them: how many there were, the speed
// and the time spent moving. Times are milliseconds of a clock that may wrap around; turns come
// in time order.
//
// The machine moves while the newest turn is less than SpeedWindowMs old and came at most
// SpeedWindowMs after the one before it. So a single push of the flywheel after a pause does
// not start the training time, and the time runs on for up to SpeedWindowMs after the last
// turn, as long as the speed still shows.
class TTurnTimes {
public:
    void Add(uint32_t nowMs);

    uint32_t Count() const { return FCount; }
    // km/h times 1000, rounded down: the turns of the last SpeedWindowMs up to the newest one
    // over the time between the first and the last of them; 0 while the machine does not move.
    uint32_t SpeedMilliKmh(uint32_t nowMs) const;
    uint32_t MovingMs(uint32_t nowMs) const;

private:
    bool NewestStillMoving(uint32_t nowMs) const;
    uint32_t Kept(uint8_t age) const;

    // A ring of the newest turns; FNewest indexes the newest once there is one.
    uint32_t FTimes[SpeedTurnsKept] = {};
    uint8_t FNewest = 0;
    uint8_t FKept = 0;
    uint32_t FCount = 0;
    // The moving time up to the newest turn, and whether the span after it counts too.
    uint32_t FMovingMs = 0;
    bool FNewestMoves = false;
};
