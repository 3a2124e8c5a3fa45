#include "firmware/sim/TWorkoutScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr int TurnPin = 2;
constexpr int BeatPin = 3;
constexpr std::int64_t NsPerMs = 1'000'000;
// A reed contact bounces at both ends of a pulse; these steps stay within a millisecond.
constexpr std::int64_t BounceStepNs = 200'000;
// A magnet passes the contact in a quarter of a turn at most, and in no more than 40 ms.
constexpr std::int64_t LongestClosedMs = 40;
// The receiver's pulse for one beat.
constexpr std::int64_t BeatPulseMs = 15;
// Longer than any workout this harness is meant for.
constexpr double LongestStepSeconds = 24.0 * 3600;
// Room for a pulse and its bounces between two turns or beats.
constexpr std::int64_t ShortestPaceMs = 20;

std::optional<std::int64_t> ParseMilliseconds(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < 0 ||
        value > 3'600'000) {
        return std::nullopt;
    }
    return value;
}

// Milliseconds between turns or beats: 0 for none, or room for a pulse.
std::optional<std::int64_t> ParsePace(std::string_view text) {
    const auto pace = ParseMilliseconds(text);
    if (!pace || (*pace != 0 && *pace < ShortestPaceMs)) {
        return std::nullopt;
    }
    return pace;
}

std::optional<std::int64_t> ParseSecondsAsMs(std::string_view text) {
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(seconds) ||
        seconds < 0 || seconds > LongestStepSeconds) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::llround(seconds * 1000));
}

std::vector<std::string_view> SplitAtCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t comma = text.find(',');
        parts.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(comma + 1);
    }
}

} // namespace

std::optional<TWorkoutPhase> TWorkoutScript::ParsePhase(std::string_view text) {
    const std::vector<std::string_view> parts = SplitAtCommas(text);
    if (parts.size() != 3) {
        return std::nullopt;
    }
    TWorkoutPhase phase;
    const auto duration = ParseSecondsAsMs(parts[0]);
    const auto beat = ParsePace(parts[2]);
    if (!duration || !beat) {
        return std::nullopt;
    }
    phase.DurationMs = *duration;
    phase.BeatEveryMs = *beat;
    if (parts[1] == "held") {
        phase.TurnHeld = true;
    } else if (const auto turn = ParsePace(parts[1])) {
        phase.TurnEveryMs = *turn;
    } else {
        return std::nullopt;
    }
    return phase;
}

std::optional<TWorkoutReset> TWorkoutScript::ParseReset(std::string_view text) {
    const auto hold = ParseSecondsAsMs(text);
    if (!hold) {
        return std::nullopt;
    }
    return TWorkoutReset{*hold};
}

void TWorkoutScript::Add(const TWorkoutPhase& phase) {
    AddTurns(FEndNs, phase);
    AddBeats(FEndNs, phase);
    FEndNs += phase.DurationMs * NsPerMs;
    // Bounces and pulses of one phase may reach into the next one's first turn.
    std::stable_sort(FPinChanges.begin(), FPinChanges.end(),
                     [](const TPinChange& a, const TPinChange& b) { return a.AtNs < b.AtNs; });
}

void TWorkoutScript::Add(const TWorkoutReset& reset) {
    FResets.push_back({FEndNs, FEndNs + reset.HoldMs * NsPerMs});
    FEndNs += reset.HoldMs * NsPerMs;
}

void TWorkoutScript::AddTurns(std::int64_t startNs, const TWorkoutPhase& phase) {
    const std::int64_t endNs = startNs + phase.DurationMs * NsPerMs;
    if (phase.TurnHeld) {
        Change(startNs, TurnPin, false);
        Change(endNs, TurnPin, true);
        return;
    }
    if (phase.TurnEveryMs <= 0) {
        return;
    }
    const std::int64_t closedNs = std::min(phase.TurnEveryMs / 4, LongestClosedMs) * NsPerMs;
    for (std::int64_t at = startNs; at < endNs; at += phase.TurnEveryMs * NsPerMs) {
        // Closing: low, high, low, high, low; opening: high, low, high.
        for (int step = 0; step < 5; ++step) {
            Change(at + step * BounceStepNs, TurnPin, step % 2 == 1);
        }
        for (int step = 0; step < 3; ++step) {
            Change(at + closedNs + step * BounceStepNs, TurnPin, step % 2 == 0);
        }
    }
}

void TWorkoutScript::AddBeats(std::int64_t startNs, const TWorkoutPhase& phase) {
    if (phase.BeatEveryMs <= 0) {
        return;
    }
    const std::int64_t endNs = startNs + phase.DurationMs * NsPerMs;
    for (std::int64_t at = startNs; at < endNs; at += phase.BeatEveryMs * NsPerMs) {
        Change(at, BeatPin, true);
        Change(at + BeatPulseMs * NsPerMs, BeatPin, false);
    }
}

void TWorkoutScript::Change(std::int64_t atNs, int pin, bool high) {
    FPinChanges.push_back({atNs, pin, high});
}
