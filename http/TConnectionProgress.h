#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

// How far one connection has come: whether its request head is still awaited, whether a send of
// its answer waits for the peer, and when the peer last took a step of the answer. Written by the
// worker that serves the connection, read by the listening thread, which judges connections by it
// while the server is full. Thread safe.
//
// Progress is what the peer has acknowledged, not what was handed to the system: the system
// takes megabytes ahead of a slow reader and wakes a waiting sender only once about a third of
// that has drained, so handed bytes can stand still for tens of seconds while the peer reads on.
// The acknowledged count is looked at only while a send waits; a send that goes through needs no
// judging.
class TConnectionProgress {
public:
    using TClock = std::chrono::steady_clock;

    // Bytes the peer has to acknowledge to count as one step forward.
    static constexpr std::size_t StepBytes = 32 * 1024;
    // The pace a reader is measured against: a step in this time (6.4 KiB/s). Every byte the peer
    // acknowledges puts it ahead of the pace by its share of that time, and time takes the lead
    // back; the lead is kept up to MostLead.
    static constexpr auto StepTime = std::chrono::seconds(5);
    static constexpr auto MostLead = std::chrono::seconds(30);

    explicit TConnectionProgress(TClock::time_point accepted) : FAccepted(accepted) {}

    TConnectionProgress(const TConnectionProgress&) = delete;
    TConnectionProgress& operator=(const TConnectionProgress&) = delete;

    // Worker side, one thread. Reading the request head is over: its empty line came, or
    // reading ended.
    void HeadEnded() { FAwaitingHead.store(false, std::memory_order_relaxed); }
    // A piece of the answer was handed to the system. The first one begins the answer; the
    // others cost nothing.
    void Sent() {
        if (!FAnswerBegun) {
            BeginAnswer(TClock::now());
        }
    }
    void BeginAnswer(TClock::time_point now);
    // A send waits for room in the system's buffer: called when the wait begins and at least once
    // a second while it lasts, with the bytes the peer has acknowledged over the connection so
    // far (none when the system does not tell). Every StepBytes acknowledged is a step.
    void SendWaits(std::optional<std::uint64_t> acknowledged, TClock::time_point now);
    // The send that waited went through.
    void SendGoesOn() { FSendWaits.store(false, std::memory_order_relaxed); }
    // The connection is being closed; it is judged no more.
    void Closing() { FClosing.store(true, std::memory_order_relaxed); }
    // The whole answer has gone to the system, and the close waits a short while for a peer that
    // sent more than was read, reading and dropping it (TCustomIpClient::Close).
    void Lingers() { FLingering.store(true, std::memory_order_relaxed); }
    // True once the answer has begun.
    bool AnswerBegun() const { return FAnswerBegun; }

    // Any thread.
    TClock::time_point Accepted() const { return FAccepted; }
    // True from the accept until the head ended, the answer began or the connection closes.
    bool AwaitingHead() const;
    // True from Lingers on: a full server may end the wait early.
    bool Lingering() const { return FLingering.load(std::memory_order_relaxed); }
    // True while a send of the answer waits for the peer, until the connection closes.
    bool SendWaiting() const;
    // When the answer began or the peer last took a step; none before the answer began and once
    // the connection closes.
    std::optional<TClock::time_point> LastStep() const;
    // When the worker last looked at what the peer has acknowledged; none before the first look.
    // Read before LastStep and LeadUntil, a step seen at that look or before it is seen too.
    std::optional<TClock::time_point> LastLook() const;
    // Until when what the peer has acknowledged keeps it up with the pace, as of the last look:
    // a peer that reads at the pace or faster never falls behind it, whatever its buffer, while
    // its acknowledgements come in bursts as far apart as MostLead. None before the answer began
    // and once the connection closes.
    std::optional<TClock::time_point> LeadUntil() const;

private:
    const TClock::time_point FAccepted;
    std::atomic<bool> FAwaitingHead{true};
    std::atomic<bool> FSendWaits{false};
    std::atomic<bool> FClosing{false};
    std::atomic<bool> FLingering{false};
    // TClock::rep of the last step; NoStep before the answer began.
    static constexpr TClock::rep NoStep = TClock::duration::min().count();
    std::atomic<TClock::rep> FLastStep{NoStep};
    std::atomic<TClock::rep> FLastLook{NoStep};
    std::atomic<TClock::rep> FLeadUntil{NoStep};
    // Worker only.
    bool FAnswerBegun = false;
    std::uint64_t FAcknowledgedAtStep = 0;
    std::uint64_t FAcknowledgedAtLook = 0;
};
