#include "firmware/sim/TWallClock.h"

#include "firmware/sim/TStopRequest.h"

#include <ctime>

namespace {

constexpr std::int64_t NsPerSecond = 1'000'000'000;
constexpr std::int64_t LookForStopNs = 100'000'000;

std::int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * NsPerSecond + now.tv_nsec;
}

} // namespace

TWallClock::TWallClock() : FStartNs(MonotonicNs()) {}

std::int64_t TWallClock::Nanoseconds() const {
    return MonotonicNs() - FStartNs;
}

void TWallClock::SleepUntil(std::int64_t ns) const {
    const std::int64_t at = FStartNs + ns;
    timespec until{};
    until.tv_sec = static_cast<time_t>(at / NsPerSecond);
    until.tv_nsec = static_cast<long>(at % NsPerSecond);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

void TWallClock::SleepUntil(std::int64_t ns, const TStopRequest& stop) const {
    for (std::int64_t now = Nanoseconds(); now < ns && !stop.Requested(); now = Nanoseconds()) {
        SleepUntil(ns - now > LookForStopNs ? now + LookForStopNs : ns);
    }
}
