#include "bench/TLoadRun.h"

#include <algorithm>
#include <latch>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

struct TClientTally {
    std::array<std::uint64_t, OutcomeCount> ByOutcome{};
    std::uint64_t OkBytes = 0;
    double WindowOk = 0;
    double WindowOkBytes = 0;
    std::vector<std::chrono::nanoseconds> OkLatencies;
};

// The share of a request of `latency` that ended at `finished` which lies before `windowEnd`.
// Requests only start inside the window.
double ShareInWindow(TClock::time_point finished, std::chrono::nanoseconds latency,
                     TClock::time_point windowEnd) {
    if (finished <= windowEnd || latency.count() <= 0) {
        return 1.0;
    }
    const auto inside = latency - (finished - windowEnd);
    return std::max(0.0,
                    static_cast<double>(inside.count()) / static_cast<double>(latency.count()));
}

void RunClient(const TLoadOptions& options, const std::string& request, std::latch& ready,
               const TClock::time_point& start, TClientTally& tally) {
    tally.OkLatencies.reserve(64 * 1024);
    ready.arrive_and_wait();
    const auto end = start + options.Duration;
    while (TClock::now() < end) {
        const TRequestResult result = RunLoadRequest(
            options.Port, request, options.ExpectedBodyBytes, options.RequestTimeout);
        const auto finished = TClock::now();
        ++tally.ByOutcome[static_cast<std::size_t>(result.Outcome)];
        if (result.Outcome == TRequestOutcome::Ok) {
            const double share = ShareInWindow(finished, result.Latency, end);
            tally.OkBytes += result.Bytes;
            tally.WindowOk += share;
            tally.WindowOkBytes += share * static_cast<double>(result.Bytes);
            tally.OkLatencies.push_back(result.Latency);
        }
    }
}

} // namespace

double TLoadReport::RequestsPerSecond() const {
    const double seconds = std::chrono::duration<double>(Window).count();
    return seconds > 0 ? WindowOk / seconds : 0;
}

double TLoadReport::MebibytesPerSecond() const {
    const double seconds = std::chrono::duration<double>(Window).count();
    return seconds > 0 ? WindowOkBytes / (1024.0 * 1024.0) / seconds : 0;
}

TLoadReport RunLoad(const TLoadOptions& options) {
    const std::string request = LoadRequestText(options.Path);
    std::vector<TClientTally> tallies(static_cast<std::size_t>(options.Concurrency));
    // Every client has started and allocated before the clock starts.
    std::latch ready(options.Concurrency + 1);
    TClock::time_point start;
    {
        std::vector<std::jthread> clients;
        for (TClientTally& tally : tallies) {
            clients.emplace_back(RunClient, std::cref(options), std::cref(request), std::ref(ready),
                                 std::cref(start), std::ref(tally));
        }
        start = TClock::now();
        ready.count_down();
    }
    TLoadReport report;
    report.Elapsed = TClock::now() - start;
    report.Window = options.Duration;
    std::vector<std::chrono::nanoseconds> latencies;
    for (const TClientTally& tally : tallies) {
        for (std::size_t i = 0; i < tally.ByOutcome.size(); ++i) {
            report.ByOutcome[i] += tally.ByOutcome[i];
            report.Requests += tally.ByOutcome[i];
        }
        report.OkBytes += tally.OkBytes;
        report.WindowOk += tally.WindowOk;
        report.WindowOkBytes += tally.WindowOkBytes;
        latencies.insert(latencies.end(), tally.OkLatencies.begin(), tally.OkLatencies.end());
    }
    report.Ok = report.ByOutcome[static_cast<std::size_t>(TRequestOutcome::Ok)];
    report.Latency = SummarizeLatencies(latencies);
    return report;
}
