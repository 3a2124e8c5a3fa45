#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>

// Gives memory back to the system after a burst of large requests. A flood of requests with long,
// distinct paths left the program 20 to 45 MB larger for good: the allocator keeps what the
// workers freed in pieces between what others still hold. Trimming when the server has nothing
// to serve any more gave most of it back (76 -> 50 MB, 60 -> 34 MB), and costs a few
// milliseconds after a flood and next to nothing otherwise; ordinary requests never ask for it.
// Thread safe.
class TMemoryTrim {
public:
    using TClock = std::chrono::steady_clock;
    // A request head at least this large asks for a trim once the server is idle; a browser's is
    // a few kilobytes.
    static constexpr std::size_t LargeHeadBytes = 16 * 1024;
    // Trims at most this often, so that a flood that leaves the server idle between its requests
    // costs no trim per request.
    static constexpr auto LeastInterval = std::chrono::milliseconds(100);

    // `trim` gives the memory back; the C library's malloc_trim when empty.
    explicit TMemoryTrim(std::function<void()> trim = {});

    // What was freed after a large request goes on being freed for a while after the server is
    // idle (the lines for the event log are drained by the window): the wish for a trim stays
    // until a trim this long after the last large head. The dashboard polls every second or
    // two, which lets the server go idle again.
    static constexpr auto Settle = std::chrono::seconds(1);

    // A connection whose request head took `headBytes` was closed at `now`.
    void Served(std::size_t headBytes, TClock::time_point now) {
        if (headBytes >= LargeHeadBytes) {
            FLastLarge.store(now.time_since_epoch().count(), std::memory_order_relaxed);
            FWanted.store(true, std::memory_order_relaxed);
        }
    }
    // No connection is being served any more: trims when a large head came since the last trim
    // that was Settle after one, and the last trim is LeastInterval ago. Costs an ordinary
    // request one look at a flag.
    void Idle() {
        if (FWanted.load(std::memory_order_relaxed)) {
            IdleAt(TClock::now());
        }
    }
    void IdleAt(TClock::time_point now);

private:
    const std::function<void()> FTrim;
    std::atomic<bool> FWanted{false};
    std::atomic<TClock::rep> FLastTrim;
    std::atomic<TClock::rep> FLastLarge{0};
};
