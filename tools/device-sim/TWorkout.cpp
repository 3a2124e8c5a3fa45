#include "tools/device-sim/TWorkout.h"

#include "tools/device-sim/TWorkoutPlan.h"

#include <cmath>
#include <numbers>

namespace {

// The model is integrated in steps this long, whatever the caller's steps are.
constexpr std::chrono::milliseconds StepLength{100};
constexpr double StepSeconds = 0.1;

// How fast the pace settles on the target, and how far a person strays from it.
constexpr double PaceSettleSeconds = 4;
constexpr double PaceWobbleKmh = 0.3;
constexpr double PaceWobblePeriodSeconds = 23;
// Below this the person counts as standing; a pace that fades out is set to 0 here.
constexpr double MovingKmh = 0.5;

// The pulse a pace would hold in the long run, and how slowly the heart gets there: faster up
// than down, as after an effort.
constexpr double RestingPulse = 62;
constexpr double PulsePerKmh = 6.5;
constexpr double PulseRiseSeconds = 20;
constexpr double PulseFallSeconds = 35;

constexpr double KcalPerKm = 52;

} // namespace

void TWorkout::Advance(std::chrono::milliseconds workoutTime) {
    FCarried += workoutTime;
    while (FCarried >= StepLength) {
        FCarried -= StepLength;
        Step();
    }
}

void TWorkout::Step() {
    const double now = static_cast<double>(FSteps) * StepSeconds;
    const double target = WorkoutPhaseAt(now).FTargetKmh;
    if (target > 0) {
        const double wobble =
            PaceWobbleKmh * std::sin(2 * std::numbers::pi * now / PaceWobblePeriodSeconds);
        FSpeedKmh += (target + wobble - FSpeedKmh) * StepSeconds / PaceSettleSeconds;
    } else {
        FSpeedKmh -= FSpeedKmh * StepSeconds / PaceSettleSeconds;
        if (FSpeedKmh < MovingKmh) {
            FSpeedKmh = 0;
        }
    }

    const double pulseAim = RestingPulse + PulsePerKmh * FSpeedKmh;
    const double pulseLag = pulseAim > FPulse ? PulseRiseSeconds : PulseFallSeconds;
    FPulse += (pulseAim - FPulse) * StepSeconds / pulseLag;

    const double kilometres = FSpeedKmh * StepSeconds / 3600;
    FDistanceKm += kilometres;
    FEnergyKcal += KcalPerKm * kilometres;
    if (FSpeedKmh >= MovingKmh) {
        ++FMovingSteps;
    }
    ++FSteps;
}

TWorkoutValues TWorkout::Values() const {
    const double now = static_cast<double>(FSteps) * StepSeconds;
    TWorkoutValues values;
    values.FStreckeKm = FDistanceKm;
    values.FTempoKmh = FSpeedKmh;
    values.FEnergieKcal = FEnergyKcal;
    values.FFault = WorkoutFaultAt(now);
    values.FPuls = values.FFault.empty() ? static_cast<int>(std::lround(FPulse)) : 0;
    values.FTrainingSeconds = FMovingSteps * StepLength.count() / 1000;
    values.FStatus = WorkoutPhaseAt(now).FStatus;
    return values;
}

std::chrono::milliseconds TWorkout::Elapsed() const {
    return FSteps * StepLength + FCarried;
}
