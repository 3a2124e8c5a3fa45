#include "firmware/core/TPulseMeter.h"

#include "firmware/core/TBoardSettings.h"

void TPulseMeter::Beat(uint32_t nowMs) {
    if (!FHaveBeat) {
        FHaveBeat = true;
        FLastBeatMs = nowMs;
        return;
    }
    const uint32_t interval = nowMs - FLastBeatMs;
    if (interval < ShortestBeatMs) {
        return;
    }
    FLastBeatMs = nowMs;
    if (interval > LongestBeatMs) {
        return;
    }
    if (FKept > 0 && nowMs - FLastIntervalMs >= PulseTimeoutMs) {
        FKept = 0;
    }
    FIntervals[FNext] = static_cast<uint16_t>(interval);
    FNext = static_cast<uint8_t>((FNext + 1) % MedianOf);
    if (FKept < MedianOf) {
        ++FKept;
    }
    FLastIntervalMs = nowMs;
}

uint32_t TPulseMeter::BeatsPerMinute(uint32_t nowMs) const {
    if (FKept < MedianOf || nowMs - FLastIntervalMs >= PulseTimeoutMs) {
        return 0;
    }
    const uint32_t median = MedianIntervalMs();
    return (60000 + median / 2) / median;
}

uint32_t TPulseMeter::MedianIntervalMs() const {
    uint16_t sorted[MedianOf];
    for (uint8_t i = 0; i < MedianOf; ++i) {
        sorted[i] = FIntervals[i];
    }
    for (uint8_t i = 1; i < MedianOf; ++i) {
        const uint16_t value = sorted[i];
        uint8_t j = i;
        for (; j > 0 && sorted[j - 1] > value; --j) {
            sorted[j] = sorted[j - 1];
        }
        sorted[j] = value;
    }
    return sorted[MedianOf / 2];
}
