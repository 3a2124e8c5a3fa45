#include "firmware/sim/TBoardRun.h"

#include "firmware/sim/TBoardPort.h"
#include "firmware/sim/TSimulatedBoard.h"
#include "firmware/sim/TStopRequest.h"
#include "firmware/sim/TWallClock.h"

#include <string>

namespace {

constexpr int TurnPin = 2;
constexpr int BeatPin = 3;
// How far the board may run ahead of the wall clock.
constexpr std::int64_t PaceStepNs = 1'000'000;

} // namespace

TBoardRun::TBoardRun(TSimulatedBoard& board, TBoardPort& terminal, const TWorkoutScript& script,
                     const TWallClock* wallClock, const TStopRequest& stop)
    : FBoard(board), FTerminal(terminal), FScript(script), FWallClock(wallClock), FStop(stop) {}

void TBoardRun::Run() {
    FBoard.DrivePin(TurnPin, TWorkoutScript::TurnLineIdleHigh);
    FBoard.DrivePin(BeatPin, TWorkoutScript::BeatLineIdleHigh);
    ApplyChangesUntil(0);
    WakeForNextChange();
    const auto& resets = FScript.Resets();
    while (!FStop.Requested()) {
        if (FNextReset < resets.size() && WorkoutNs() >= resets[FNextReset].AtNs) {
            HoldInReset(resets[FNextReset++]);
            continue;
        }
        FBoard.Step();
        Forward();
        if (FWallClock != nullptr && WorkoutNs() >= FNextPaceNs) {
            FWallClock->SleepUntil(WorkoutNs());
            FNextPaceNs = WorkoutNs() + PaceStepNs;
        }
    }
}

void TBoardRun::ChangesDue(void* self) {
    auto* run = static_cast<TBoardRun*>(self);
    run->ApplyChangesUntil(run->WorkoutNs());
    run->WakeForNextChange();
}

std::int64_t TBoardRun::WorkoutNs() const {
    return FStartedAtNs + FBoard.Nanoseconds();
}

void TBoardRun::ApplyChangesUntil(std::int64_t ns) {
    const auto& changes = FScript.PinChanges();
    for (; FNextChange < changes.size() && changes[FNextChange].AtNs <= ns; ++FNextChange) {
        FBoard.DrivePin(changes[FNextChange].Pin, changes[FNextChange].High);
    }
}

void TBoardRun::WakeForNextChange() {
    const auto& changes = FScript.PinChanges();
    if (FNextChange < changes.size()) {
        FBoard.WakeAt(changes[FNextChange].AtNs - FStartedAtNs, ChangesDue, this);
    }
}

void TBoardRun::HoldInReset(const TResetHold& hold) {
    // Whatever was on its way is sent: a reset cuts the board off mid-record, as a real one.
    Forward();
    if (FWallClock != nullptr) {
        FWallClock->SleepUntil(hold.UntilNs, FStop);
    }
    ApplyChangesUntil(hold.UntilNs);
    FBoard.Reset();
    FStartedAtNs = hold.UntilNs;
    FNextPaceNs = hold.UntilNs;
    WakeForNextChange();
}

void TBoardRun::Forward() {
    const std::string sent = FBoard.TakeSent();
    if (!sent.empty()) {
        FTerminal.Send(sent, FWallClock == nullptr);
    }
}
