#pragma once

#include "workout/TWorkoutRecorder.h"

#include <chrono>
#include <ostream>

// A monotonic clock and a wall clock that move only when the test steps them, together.
class TSteppedClock {
public:
    // 2026-12-17 17:05:12 UTC, a second with a fraction, so that samples fall between seconds.
    static constexpr TUtcMoment WallStart{std::chrono::milliseconds{1'797'527'112'250}};

    TMonotonicMoment Now() const { return FNow; }
    TUtcMoment Utc() const {
        return WallStart +
               std::chrono::duration_cast<std::chrono::milliseconds>(FNow - MonotonicStart);
    }
    TUtcClock UtcClock() const {
        return [this] { return Utc(); };
    }
    void Step(std::chrono::milliseconds step) { FNow += step; }

private:
    static constexpr TMonotonicMoment MonotonicStart{std::chrono::hours{1000}};
    TMonotonicMoment FNow = MonotonicStart;
};

inline TCurrency Km(double km) {
    return TCurrency{static_cast<std::int64_t>(km * 10'000 + (km < 0 ? -0.5 : 0.5))};
}

// Kilometres, kilocalories and beats as they read, in failure messages.
inline void PrintTo(TCurrency value, std::ostream* out) {
    *out << FormatCurrency(value, 4, ".");
}
