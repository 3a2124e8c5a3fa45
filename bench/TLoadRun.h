#pragma once

#include "bench/TLatencySummary.h"
#include "bench/TLoadOptions.h"
#include "bench/TLoadRequest.h"

#include <array>
#include <chrono>
#include <cstdint>

// The figures of one load run. Counts and latencies cover the requests that ended inside the
// measuring window (the given duration after the warm-up); Sent counts every request.
struct TLoadReport {
    std::uint64_t Sent = 0;
    std::uint64_t Requests = 0;
    std::uint64_t Ok = 0;
    // Requests by outcome, indexed by TRequestOutcome.
    std::array<std::uint64_t, OutcomeCount> ByOutcome{};
    // Successful requests that took a second or more: on loopback, that is a connection attempt
    // the server's full listen queue dropped and the client sent again.
    std::uint64_t OkOverOneSecond = 0;
    // The successful requests and their bytes that fall into the window. A request that straddles
    // an edge of the window counts with the share of its time inside, so neither long transfers
    // nor a request stalled at the very end distort the rates.
    double WindowOk = 0;
    double WindowOkBytes = 0;
    std::chrono::nanoseconds Window{};
    // From the first client's start until the last client has finished its last request.
    std::chrono::nanoseconds Elapsed{};
    // Over the successful requests only.
    TLatencySummary Latency;

    std::uint64_t Errors() const { return Requests - Ok; }
    double RequestsPerSecond() const;
    double MebibytesPerSecond() const;
};

// Runs `options.Concurrency` clients, each sending one request after the other on a new
// connection, from a start a few milliseconds apart until the warm-up and the duration are over;
// a request under way then is finished. Blocks until every client has finished.
TLoadReport RunLoad(const TLoadOptions& options);
