#include "firmware/core/TWorkout.h"

#include "firmware/core/TBoardSettings.h"
#include "firmware/core/TEnergyEstimate.h"

namespace {

constexpr uint32_t MostTurns = 0xFFFFFFFFUL / MillimetresPerTurn;

} // namespace

TWorkout::TWorkout(bool turnLineActive, uint32_t nowMs) : FTurnSignal(turnLineActive, nowMs) {}

void TWorkout::TurnLine(bool active, uint32_t nowMs) {
    if (FTurnSignal.Change(active, nowMs)) {
        FTurnTimes.Add(nowMs);
    }
}

void TWorkout::Beat(uint32_t nowMs) {
    FPulseMeter.Beat(nowMs);
}

TRecordValues TWorkout::Values(uint32_t nowMs) const {
    TRecordValues values;
    values.Turns = FTurnTimes.Count();
    // Held at the top rather than wrapped, after some 4,000 km.
    values.DistanceMm = values.Turns < MostTurns ? values.Turns * MillimetresPerTurn
                                                 : MostTurns * MillimetresPerTurn;
    values.SpeedMilliKmh = FTurnTimes.SpeedMilliKmh(nowMs);
    const uint32_t movingMs = FTurnTimes.MovingMs(nowMs);
    values.EnergyMilliKcal = EnergyMilliKcal(movingMs);
    values.TrainingSeconds = movingMs / 1000;
    values.PulseBpm = FPulseMeter.BeatsPerMinute(nowMs);
    if (FTurnSignal.Stuck(nowMs)) {
        values.Status = TBoardStatus::TurnSensorStuck;
    } else if (values.SpeedMilliKmh > 0) {
        values.Status = TBoardStatus::Training;
    } else if (movingMs == 0) {
        values.Status = TBoardStatus::Ready;
    } else {
        values.Status = TBoardStatus::Pause;
    }
    return values;
}
