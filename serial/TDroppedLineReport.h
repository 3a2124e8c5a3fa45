#pragma once

#include "serial/TDeviceLog.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

// Tells the event log about dropped lines without letting a babbling device flood it: the first
// dropped line after a quiet second is named at once; the lines dropped after it are counted and
// added to that message's repeat count at most once a second. Not thread safe: the reader
// thread owns it.
class TDroppedLineReport {
public:
    using TMoment = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::seconds Interval{1};
    // How much of a dropped line the message shows.
    static constexpr std::size_t ExcerptCharacters = 32;

    explicit TDroppedLineReport(TDeviceLog log) : FLog(std::move(log)) {}

    void Add(const std::string& line, TMoment now);
    // Hands over the lines counted since the last message, once its interval has passed.
    void Flush(TMoment now);
    // When Flush has something to hand over; nothing when no line waits.
    std::optional<TMoment> NextFlush() const;

    static std::string MessageFor(const std::string& line);

private:
    TDeviceLog FLog;
    std::string FMessage;
    std::size_t FPending = 0;
    TMoment FLastMessageAt{};
};
