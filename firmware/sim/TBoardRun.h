#pragma once

#include "firmware/sim/TWorkoutScript.h"

#include <cstddef>
#include <cstdint>

class TBoardPort;
class TSimulatedBoard;
class TStopRequest;
class TWallClock;

// Runs the simulated board through a workout from its power-on: drives its sensor pins at the
// script's times, holds it in reset where the script says, and passes what it sends on to the
// terminal, until a stop is requested. With a wall clock, the board runs as fast as a real one;
// without, as fast as the reader takes its output.
class TBoardRun {
public:
    TBoardRun(TSimulatedBoard& board, TBoardPort& terminal, const TWorkoutScript& script,
              const TWallClock* wallClock, const TStopRequest& stop);

    // Throws std::runtime_error when the firmware stops.
    void Run();

private:
    static void ChangesDue(void* self);
    std::int64_t WorkoutNs() const;
    void ApplyChangesUntil(std::int64_t ns);
    void WakeForNextChange();
    void HoldInReset(const TResetHold& hold);
    void Forward();

    TSimulatedBoard& FBoard;
    TBoardPort& FTerminal;
    const TWorkoutScript& FScript;
    const TWallClock* FWallClock;
    const TStopRequest& FStop;
    // Workout time at the board's last start.
    std::int64_t FStartedAtNs = 0;
    std::size_t FNextChange = 0;
    std::size_t FNextReset = 0;
    std::int64_t FNextPaceNs = 0;
};
