#pragma once

#include "serial/TDeviceLog.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

// Tells the event log about dropped lines without letting a babbling device flood it. After a
// quiet second, the first few dropped lines are named at once, each in a message of its own, so
// that a bad line is seen even right after the partial line that every opening drops; the lines
// dropped after them are counted and told at most once a second: as repeats of the last named
// line when they all were that line, else as repeats of OthersMessage, so that no line is ever
// counted under the text of another. Not thread safe: the reader thread owns it.
class TDroppedLineReport {
public:
    using TMoment = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::seconds Interval{1};
    // How much of a dropped line the message shows.
    static constexpr std::size_t ExcerptCharacters = 32;
    // How many dropped lines in a row are named before the rest are only counted.
    static constexpr std::size_t NamedInARow = 3;

    explicit TDroppedLineReport(TDeviceLog log) : FLog(std::move(log)) {}

    // `times` lines dropped at once, shown as `line`.
    void Add(const std::string& line, TMoment now, std::size_t times = 1);
    // Hands over the lines counted since the last message, once its interval has passed.
    void Flush(TMoment now);
    // When Flush has something to hand over; nothing when no line waits.
    std::optional<TMoment> NextFlush() const;

    static std::string MessageFor(const std::string& line);
    // One dropped line that is not named; its repeat count says how many more there were.
    static constexpr const char* OthersMessage = "Gerät: weitere Zeile verworfen";

private:
    TDeviceLog FLog;
    std::string FNamedLine; // the last line named
    std::size_t FNamed = 0;
    std::size_t FPending = 0;
    bool FPendingAreNamedLine = false; // every line counted since is the one named last
    TMoment FLastMessageAt{};
    TMoment FLastDropAt{};
};
