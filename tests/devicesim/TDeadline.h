#pragma once

#include <algorithm>
#include <chrono>

// Long enough for a 2-core machine that builds beside the tests; a waited-for condition normally
// holds within a fraction of it.
inline constexpr std::chrono::milliseconds Generous{30'000};

// A point in time to wait until, as poll() timeouts.
class TDeadline {
public:
    explicit TDeadline(std::chrono::milliseconds timeout)
        : FEnd(std::chrono::steady_clock::now() + timeout) {}

    bool Passed() const { return std::chrono::steady_clock::now() >= FEnd; }

    // Milliseconds left, rounded up, at least 0.
    int PollTimeout() const {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(FEnd - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }

private:
    std::chrono::steady_clock::time_point FEnd;
};
