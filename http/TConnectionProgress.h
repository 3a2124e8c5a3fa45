#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>

// How far one connection has come: whether its request head is still awaited, and when its
// answer last moved a step forward. Written by the worker that serves the connection, read by the
// listening thread, which judges connections by it while the server is full. Thread safe.
class TConnectionProgress {
public:
    using TClock = std::chrono::steady_clock;
    using TNow = TClock::time_point (*)();

    // Bytes an answer has to hand to the system to count as one step forward. Progress is
    // measured in steps, so that the clock is read once per step and not for every send.
    static constexpr std::size_t StepBytes = 32 * 1024;

    explicit TConnectionProgress(TClock::time_point accepted) : FAccepted(accepted) {}

    TConnectionProgress(const TConnectionProgress&) = delete;
    TConnectionProgress& operator=(const TConnectionProgress&) = delete;

    // Worker side, one thread. Reading the request head is over: its empty line came, or
    // reading ended.
    void HeadEnded() { FAwaitingHead.store(false, std::memory_order_relaxed); }
    // `bytes` of the answer were handed to the system. The first call begins the answer.
    void Sent(std::size_t bytes, TNow now = &SteadyNow);
    // The connection is being closed; it is judged no more.
    void Closing() { FClosing.store(true, std::memory_order_relaxed); }

    // Worker side: true once the first bytes of the answer were handed to the system.
    bool AnswerBegun() const { return FAnswerBegun; }

    // Any thread.
    TClock::time_point Accepted() const { return FAccepted; }
    // True from the accept until the head ended, the answer began or the connection closes.
    bool AwaitingHead() const;
    // When the answer began or last completed a step; none before the answer began and once
    // the connection closes.
    std::optional<TClock::time_point> LastStep() const;

private:
    static TClock::time_point SteadyNow() { return TClock::now(); }

    const TClock::time_point FAccepted;
    std::atomic<bool> FAwaitingHead{true};
    std::atomic<bool> FClosing{false};
    // TClock::rep of the last step; NoStep before the answer began.
    static constexpr TClock::rep NoStep = TClock::duration::min().count();
    std::atomic<TClock::rep> FLastStep{NoStep};
    // Worker only.
    bool FAnswerBegun = false;
    std::size_t FSentSinceStep = 0;
};
