#pragma once

#include <cstdint>

class TStopRequest;

// The wall clock since the object was made, for running the board at the speed of a real one:
// a program on the other end of the terminal judges silence by its own clock.
class TWallClock {
public:
    TWallClock();
    std::int64_t Nanoseconds() const;
    // Sleeps until `ns` after the start; a signal ends the sleep early.
    void SleepUntil(std::int64_t ns) const;
    // Sleeps until `ns` after the start, or until a stop is requested, which it looks for every
    // tenth of a second.
    void SleepUntil(std::int64_t ns, const TStopRequest& stop) const;

private:
    std::int64_t FStartNs;
};
