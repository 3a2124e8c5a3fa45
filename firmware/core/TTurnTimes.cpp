#include "firmware/core/TTurnTimes.h"

void TTurnTimes::Add(uint32_t nowMs) {
    if (FKept > 0) {
        const uint32_t gap = nowMs - Kept(0);
        if (FNewestMoves) {
            FMovingMs += gap < SpeedWindowMs ? gap : SpeedWindowMs;
        }
        FNewestMoves = gap <= SpeedWindowMs;
    }
    FNewest = static_cast<uint8_t>((FNewest + 1) % SpeedTurnsKept);
    FTimes[FNewest] = nowMs;
    if (FKept < SpeedTurnsKept) {
        ++FKept;
    }
    ++FCount;
}

uint32_t TTurnTimes::SpeedMilliKmh(uint32_t nowMs) const {
    if (!NewestStillMoving(nowMs)) {
        return 0;
    }
    const uint32_t newest = Kept(0);
    uint8_t intervals = 1;
    while (intervals + 1 < FKept && newest - Kept(intervals + 1) <= SpeedWindowMs) {
        ++intervals;
    }
    uint32_t spanMs = newest - Kept(intervals);
    if (spanMs == 0) {
        spanMs = 1;
    }
    // Millimetres per millisecond are metres per second; times 3600 they are km/h times 1000.
    // At most 31 intervals of 10 m stay below 2^32.
    return intervals * MillimetresPerTurn * 3600 / spanMs;
}

uint32_t TTurnTimes::MovingMs(uint32_t nowMs) const {
    if (!FNewestMoves) {
        return FMovingMs;
    }
    const uint32_t since = nowMs - Kept(0);
    return FMovingMs + (since < SpeedWindowMs ? since : SpeedWindowMs);
}

bool TTurnTimes::NewestStillMoving(uint32_t nowMs) const {
    return FNewestMoves && nowMs - Kept(0) < SpeedWindowMs;
}

uint32_t TTurnTimes::Kept(uint8_t age) const {
    return FTimes[(FNewest + SpeedTurnsKept - age) % SpeedTurnsKept];
}
