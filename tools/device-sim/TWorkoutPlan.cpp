#include "tools/device-sim/TWorkoutPlan.h"

namespace {

constexpr double WarmUpSeconds = 300;
constexpr int Intervals = 4;
constexpr double FastSeconds = 60;
constexpr double EasySeconds = 120;
constexpr double IntervalsEnd = WarmUpSeconds + Intervals * (FastSeconds + EasySeconds);
constexpr double CoolDownSeconds = WorkoutPlanSeconds - IntervalsEnd;
static_assert(CoolDownSeconds > 0);

constexpr double BeltWithoutContactSeconds = 20;

// Moves from `from` to `to` as `part` goes from 0 to 1.
double Between(double from, double to, double part) {
    return from + (to - from) * part;
}

} // namespace

TWorkoutPhase WorkoutPhaseAt(double seconds) {
    if (seconds < WarmUpSeconds) {
        return {Between(8.0, 11.0, seconds / WarmUpSeconds), "Aufwärmen"};
    }
    if (seconds < IntervalsEnd) {
        const double intoIntervals = seconds - WarmUpSeconds;
        const int interval = static_cast<int>(intoIntervals / (FastSeconds + EasySeconds));
        const bool fast = intoIntervals - interval * (FastSeconds + EasySeconds) < FastSeconds;
        return {fast ? 16.0 : 9.5, "Intervall " + std::to_string(interval + 1) + " von " +
                                       std::to_string(Intervals) +
                                       (fast ? ": schnell" : ": locker")};
    }
    if (seconds < WorkoutPlanSeconds) {
        return {Between(9.0, 5.0, (seconds - IntervalsEnd) / CoolDownSeconds), "Ausrollen"};
    }
    return {0.0, "Training beendet"};
}

std::string_view WorkoutFaultAt(double seconds) {
    return seconds < BeltWithoutContactSeconds ? "Pulsgurt: kein Signal" : "";
}
