/*
 * Condenses a list of latencies into two percentiles and the maximum. Partial sorting in place
 * spares a copy, and the order it leaves behind does not affect the later steps.
 */
#include "bench/TLatencySummary.h"

#include <algorithm>
#include <cmath>

namespace {

// Nearest rank: the smallest value that at least `share` of all values do not exceed.
std::chrono::nanoseconds Percentile(std::vector<std::chrono::nanoseconds>& values, double share) {
    const auto rank =
        static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
    // Needs at least one value, which the caller checks. With ten values, a share of 0.99 gives
    // rank 10 and index 9.
    const std::size_t index = std::clamp<std::size_t>(rank, 1, values.size()) - 1;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index),
                     values.end());
    return values[index];
}

} // namespace

TLatencySummary SummarizeLatencies(std::vector<std::chrono::nanoseconds>& latencies) {
    TLatencySummary summary;
    if (latencies.empty()) {
        return summary;
    }
    summary.P50 = Percentile(latencies, 0.50);
    summary.P99 = Percentile(latencies, 0.99);
    summary.Max = *std::max_element(latencies.begin(), latencies.end());
    return summary;
}
