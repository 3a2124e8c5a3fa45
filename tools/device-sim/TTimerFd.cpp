#include "tools/device-sim/TTimerFd.h"

#include <algorithm>
#include <cerrno>
#include <sys/timerfd.h>
#include <system_error>
#include <unistd.h>

namespace {

timespec Timespec(std::chrono::nanoseconds duration) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    return {static_cast<time_t>(seconds.count()), static_cast<long>((duration - seconds).count())};
}

} // namespace

TTimerFd::TTimerFd() : FTimer(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
    if (!FTimer.Valid()) {
        throw std::system_error(errno, std::generic_category(), "timerfd_create");
    }
}

void TTimerFd::StartPeriodic(std::chrono::milliseconds period) {
    Arm(period, period);
}

void TTimerFd::StartOnce(std::chrono::milliseconds delay) {
    // A zero expiry would stop the timer instead.
    Arm(std::max<std::chrono::nanoseconds>(delay, std::chrono::nanoseconds(1)),
        std::chrono::nanoseconds(0));
}

void TTimerFd::Arm(std::chrono::nanoseconds first, std::chrono::nanoseconds period) {
    const itimerspec setting{Timespec(period), Timespec(first)};
    if (::timerfd_settime(FTimer.Handle(), 0, &setting, nullptr) != 0) {
        throw std::system_error(errno, std::generic_category(), "timerfd_settime");
    }
}

std::uint64_t TTimerFd::TakeExpiries() {
    std::uint64_t expiries = 0;
    if (::read(FTimer.Handle(), &expiries, sizeof expiries) !=
        static_cast<ssize_t>(sizeof expiries)) {
        return 0;
    }
    return expiries;
}
