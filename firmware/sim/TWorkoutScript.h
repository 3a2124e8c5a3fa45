#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A workout for the simulated board, as a list of steps that follow one another from the moment
// the board is powered on: phases with a pace for the turn sensor and the heart, and resets that
// hold the board in reset for a while. After the last step both lines stay quiet.
struct TWorkoutPhase {
    std::int64_t DurationMs = 0;
    // Milliseconds from one turn to the next; 0 for none.
    std::int64_t TurnEveryMs = 0;
    // The turn line held active for the whole phase: a stuck contact.
    bool TurnHeld = false;
    std::int64_t BeatEveryMs = 0;
};

struct TWorkoutReset {
    std::int64_t HoldMs = 0;
};

// One change of a sensor line, at nanoseconds after power-on. Pin 2 is the turn line (active
// low), pin 3 the heart receiver's output (a high pulse per beat).
struct TPinChange {
    std::int64_t AtNs = 0;
    int Pin = 0;
    bool High = false;
};

struct TResetHold {
    std::int64_t AtNs = 0;
    std::int64_t UntilNs = 0;
};

class TWorkoutScript {
public:
    // "SECONDS,TURN,BEAT": SECONDS may have decimals, TURN and BEAT are milliseconds between
    // turns and beats (0 for none, else 20 or more), TURN may also be "held". nullopt for
    // anything else.
    static std::optional<TWorkoutPhase> ParsePhase(std::string_view text);
    // "SECONDS" the board is held in reset.
    static std::optional<TWorkoutReset> ParseReset(std::string_view text);

    void Add(const TWorkoutPhase& phase);
    void Add(const TWorkoutReset& reset);

    // The lines' levels before the first change: turn line released, no heartbeat.
    static constexpr bool TurnLineIdleHigh = true;
    static constexpr bool BeatLineIdleHigh = false;

    // In time order; a contact bounces for a few hundred microseconds as it closes and opens.
    const std::vector<TPinChange>& PinChanges() const { return FPinChanges; }
    const std::vector<TResetHold>& Resets() const { return FResets; }

private:
    void AddTurns(std::int64_t startNs, const TWorkoutPhase& phase);
    void AddBeats(std::int64_t startNs, const TWorkoutPhase& phase);
    void Change(std::int64_t atNs, int pin, bool high);

    std::int64_t FEndNs = 0;
    std::vector<TPinChange> FPinChanges;
    std::vector<TResetHold> FResets;
};
