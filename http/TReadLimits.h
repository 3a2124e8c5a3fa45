#pragma once

#include <chrono>
#include <cstddef>

// Bounds on reading one request head, so that idle or hostile connections cannot hold a worker
// for long. Reaching any of them ends reading as a failed receive does.
struct TReadLimits {
    // Longest line, without its separator.
    std::size_t MaxLineBytes = 64 * 1024;
    // Most bytes received over the whole life of a connection.
    std::size_t MaxHeadBytes = 256 * 1024;
    // Time from the accept after which reading gives up.
    std::chrono::milliseconds HeadTimeout{10'000};
    // How long the system holds a new connection for its first bytes before it is accepted
    // anyway (rounded up to the system's retry steps of 1, 3, 7, ... seconds); zero accepts at
    // once. Set when the server opens.
    std::chrono::seconds FirstBytesWait{1};
};
