#pragma once

#include <chrono>
#include <functional>

// A moment on the system's monotonic clock. Durations are measured on it, so that a wall clock set
// back by NTP or by the end of summer time never makes one run backwards or jump.
using TMonotonicMoment = std::chrono::steady_clock::time_point;

// The monotonic clock that code measuring a duration is given, so that tests can step it.
using TMonotonicClock = std::function<TMonotonicMoment()>;
