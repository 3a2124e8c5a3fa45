#pragma once

#include <stdint.h>

// The heart rate from the beats of a chest-strap receiver. A beat closer than ShortestBeatMs to
// the one before is noise and is dropped; an interval longer than LongestBeatMs means beats were
// missed, so it is not measured, but its beat starts the next interval. The rate is the median
// of the last five good intervals: one beat too many or too few moves it not at all. Times are
// milliseconds of a clock that may wrap around.
class TPulseMeter {
public:
    void Beat(uint32_t nowMs);
    // Beats per minute, rounded; 0 until five good intervals have come, and again from
    // PulseTimeoutMs after the last one (when the next value needs five new ones).
    uint32_t BeatsPerMinute(uint32_t nowMs) const;

private:
    static constexpr uint8_t MedianOf = 5;

    uint32_t MedianIntervalMs() const;

    uint16_t FIntervals[MedianOf] = {};
    uint8_t FNext = 0;
    uint8_t FKept = 0;
    bool FHaveBeat = false;
    uint32_t FLastBeatMs = 0;
    uint32_t FLastIntervalMs = 0;
};
