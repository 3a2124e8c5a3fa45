#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// What one load run does. The target is always 127.0.0.1: the tool never sends anywhere else.
struct TLoadOptions {
    std::uint16_t Port = 0;
    std::string Path = "/";
    int Concurrency = 1;
    std::chrono::milliseconds Duration{5'000};
    // Requests before the measuring window: the clients start one after the other and reach a
    // steady state first. What ends in this time is not counted.
    std::chrono::milliseconds WarmUp{1'000};
    // When set, an answer with a status line counts as OK only when the bytes after its empty
    // line are exactly this many; an answer without a status line, when it is this long.
    std::optional<std::uint64_t> ExpectedBodyBytes;
    // A request that has not been answered and closed after this long counts as an error.
    std::chrono::milliseconds RequestTimeout{10'000};
};

// Reads "--port N --path P --concurrency N --seconds S [--warm-up S] [--expect-body BYTES]
// [--timeout S]".
// Throws std::invalid_argument naming what is wrong.
TLoadOptions ParseLoadOptions(int argc, char* argv[]);

// The command line of ParseLoadOptions, for a usage message.
const char* LoadOptionsUsage();
