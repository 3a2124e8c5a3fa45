/*
 * Drives several client threads against the server and merges their figures into one report. Each
 * client sends requests back to back and counts them in a tally of its own, so counting needs no
 * lock. A latch holds the clients until all of them run and the common start time is set; the
 * measuring window is derived from that time. The tallies are read only after all threads have
 * been joined.
 */
#include "bench/TLoadRun.h"

#include <algorithm>
#include <latch>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// Clients start this far apart, so that they do not all connect in the same instant.
constexpr std::chrono::milliseconds StartSpacing{5};

struct TWindow {
    TClock::time_point Begin;
    TClock::time_point End;
};

// Written by one client thread only, and read by RunLoad after that thread has ended.
struct TClientTally {
    std::uint64_t Sent = 0;
    std::array<std::uint64_t, OutcomeCount> ByOutcome{};
    std::uint64_t OkOverOneSecond = 0;
    double WindowOk = 0;
    double WindowOkBytes = 0;
    std::vector<std::chrono::nanoseconds> OkLatencies;
};

// The share of the request from `begun` to `ended` that lies inside the window.
double ShareInWindow(TClock::time_point begun, TClock::time_point ended, const TWindow& window) {
    // A request without measurable length would divide by zero below, so it counts wholly or not
    // at all.
    if (ended <= begun) {
        return begun >= window.Begin && begun < window.End ? 1.0 : 0.0;
    }
    // With a window from 1000 to 6000 ms, a request from 5900 to 6100 ms has 100 of its 200 ms
    // inside and yields 0.5. Without overlap the difference is negative and becomes 0.
    const auto inside = std::min(ended, window.End) - std::max(begun, window.Begin);
    return std::max(0.0, static_cast<double>(inside.count()) /
                             static_cast<double>((ended - begun).count()));
}

void Count(const TRequestResult& result, TClock::time_point ended, const TWindow& window,
           TClientTally& tally) {
    ++tally.Sent;
    // Requests that ended during the warm-up show up in Sent alone. One that ends after the window
    // is still counted below, with only its share going into the rates.
    if (ended <= window.Begin) {
        return;
    }
    ++tally.ByOutcome[static_cast<std::size_t>(result.Outcome)];
    if (result.Outcome != TRequestOutcome::Ok) {
        return;
    }
    const auto begun = ended - std::chrono::duration_cast<TClock::duration>(result.Latency);
    const double share = ShareInWindow(begun, ended, window);
    tally.WindowOk += share;
    tally.WindowOkBytes += share * static_cast<double>(result.Bytes);
    tally.OkLatencies.push_back(result.Latency);
    if (result.Latency >= std::chrono::seconds(1)) {
        ++tally.OkOverOneSecond;
    }
}

void RunClient(const TLoadOptions& options, const std::string& request, std::latch& ready,
               const TClock::time_point& start, TClock::duration delay, TClientTally& tally) {
    // Allocated before the latch, so that this does not fall into the measured time.
    tally.OkLatencies.reserve(64 * 1024);
    // `start` is a reference to a variable that RunLoad sets before its own count_down, so it must
    // not be read before this line.
    ready.arrive_and_wait();
    const TWindow window{start + options.WarmUp, start + options.WarmUp + options.Duration};
    // Pacing the first connection, not waiting for anything.
    std::this_thread::sleep_until(start + delay);
    // Checked only between requests: the last one may run past the window by up to its timeout.
    while (TClock::now() < window.End) {
        const TRequestResult result = RunLoadRequest(
            options.Port, request, options.ExpectedBodyBytes, options.RequestTimeout);
        Count(result, TClock::now(), window, tally);
    }
}

} // namespace

double TLoadReport::RequestsPerSecond() const {
    const double seconds = std::chrono::duration<double>(Window).count();
    // A report that was never filled has an empty window and gives 0 instead of a division by
    // zero.
    return seconds > 0 ? WindowOk / seconds : 0;
}

double TLoadReport::MebibytesPerSecond() const {
    const double seconds = std::chrono::duration<double>(Window).count();
    return seconds > 0 ? WindowOkBytes / (1024.0 * 1024.0) / seconds : 0;
}

TLoadReport RunLoad(const TLoadOptions& options) {
    const std::string request = LoadRequestText(options.Path);
    // Sized once and never resized, because the threads hold references to the elements.
    std::vector<TClientTally> tallies(static_cast<std::size_t>(options.Concurrency));
    // Every client has started and allocated before the clock starts.
    std::latch ready(options.Concurrency + 1);
    TClock::time_point start;
    {
        // The jthreads join at the end of this block, while the latch, the start time and the
        // tallies they refer to still exist.
        std::vector<std::jthread> clients;
        for (std::size_t i = 0; i < tallies.size(); ++i) {
            // Thread arguments are copied unless wrapped; a copied `start` would keep its value
            // from before the clock was read. Client 10 gets a delay of 50 ms.
            clients.emplace_back(RunClient, std::cref(options), std::cref(request), std::ref(ready),
                                 std::cref(start),
                                 TClock::duration(StartSpacing * static_cast<int>(i)),
                                 std::ref(tallies[i]));
        }
        // Must come before count_down, which releases the clients and makes this write visible to
        // them.
        start = TClock::now();
        ready.count_down();
    }
    TLoadReport report;
    report.Elapsed = TClock::now() - start;
    report.Window = options.Duration;
    std::vector<std::chrono::nanoseconds> latencies;
    for (const TClientTally& tally : tallies) {
        report.Sent += tally.Sent;
        for (std::size_t i = 0; i < tally.ByOutcome.size(); ++i) {
            report.ByOutcome[i] += tally.ByOutcome[i];
            // The sum over all outcomes, and so without the requests of the warm-up.
            report.Requests += tally.ByOutcome[i];
        }
        report.OkOverOneSecond += tally.OkOverOneSecond;
        report.WindowOk += tally.WindowOk;
        report.WindowOkBytes += tally.WindowOkBytes;
        latencies.insert(latencies.end(), tally.OkLatencies.begin(), tally.OkLatencies.end());
    }
    report.Ok = report.ByOutcome[static_cast<std::size_t>(TRequestOutcome::Ok)];
    report.Latency = SummarizeLatencies(latencies);
    return report;
}
