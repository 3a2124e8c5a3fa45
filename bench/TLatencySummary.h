#pragma once

#include <chrono>
#include <vector>

struct TLatencySummary {
    std::chrono::nanoseconds P50{};
    std::chrono::nanoseconds P99{};
    std::chrono::nanoseconds Max{};
};

// The nearest-rank percentiles of `latencies`, which it reorders. All zero when there is none.
TLatencySummary SummarizeLatencies(std::vector<std::chrono::nanoseconds>& latencies);
