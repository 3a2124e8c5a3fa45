#pragma once

#include "bench/TLatencySummary.h"
#include "bench/TLoadOptions.h"
#include "bench/TLoadRequest.h"

#include <array>
#include <chrono>
#include <cstdint>

struct TLoadReport {
    std::uint64_t Requests = 0;
    std::uint64_t Ok = 0;
    // Requests by outcome, indexed by TRequestOutcome.
    std::array<std::uint64_t, OutcomeCount> ByOutcome{};
    std::uint64_t OkBytes = 0;
    // The successful requests and their bytes that fall into the measuring window (the given
    // duration from the common start). A request still under way when the window closes counts
    // with the share of its time inside the window, so neither long transfers nor a request
    // stalled at the very end distort the rates.
    double WindowOk = 0;
    double WindowOkBytes = 0;
    std::chrono::nanoseconds Window{};
    // From the common start until the last client has finished its last request.
    std::chrono::nanoseconds Elapsed{};
    // Over the successful requests only.
    TLatencySummary Latency;

    std::uint64_t Errors() const { return Requests - Ok; }
    double RequestsPerSecond() const;
    double MebibytesPerSecond() const;
};

// Runs `options.Concurrency` clients, each sending one request after the other on a new
// connection, until the duration is over; a request under way then is finished and counted.
// Blocks until every client has finished.
TLoadReport RunLoad(const TLoadOptions& options);
