#pragma once

#include "common/TFileHandle.h"

#include <chrono>
#include <cstdint>

// A timer on the monotonic clock whose expiry makes a descriptor readable, for poll(). Starts
// stopped. One thread only.
class TTimerFd {
public:
    // Throws std::system_error.
    TTimerFd();

    int Handle() const { return FTimer.Handle(); }

    // Expires every `period`, the first time one period from now.
    void StartPeriodic(std::chrono::milliseconds period);
    // Expires once, `delay` from now (at once for 0).
    void StartOnce(std::chrono::milliseconds delay);
    // How often it expired since the last call; 0 when not at all.
    std::uint64_t TakeExpiries();

private:
    void Arm(std::chrono::nanoseconds first, std::chrono::nanoseconds period);

    TFileHandle FTimer;
};
