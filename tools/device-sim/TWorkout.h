#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// One reading of the simulated cross-trainer, in the units of the device protocol.
struct TWorkoutValues {
    double FStreckeKm = 0;
    double FTempoKmh = 0;
    double FEnergieKcal = 0;
    // 0 while the pulse belt gives no signal.
    int FPuls = 0;
    // The time spent moving, in whole seconds.
    std::int64_t FTrainingSeconds = 0;
    std::string FStatus;
    // The device's error text; empty while there is none.
    std::string FFault;
};

// A person on the cross-trainer going through the workout plan: the pace follows the plan's
// target within seconds, the pulse follows the pace with a lag of tens of seconds, distance and
// energy add up, and the training time runs only while the person moves. Deterministic: the same
// total time gives the same values however it is cut into Advance calls, so that a workout run
// faster (fewer, longer steps) takes the same course. One thread only.
class TWorkout {
public:
    void Advance(std::chrono::milliseconds workoutTime);
    TWorkoutValues Values() const;
    std::chrono::milliseconds Elapsed() const;

private:
    void Step();

    std::int64_t FSteps = 0;
    // Less than one step, carried over to the next Advance.
    std::chrono::milliseconds FCarried{0};
    std::int64_t FMovingSteps = 0;
    double FSpeedKmh = 0;
    double FPulse = 68;
    double FDistanceKm = 0;
    double FEnergyKcal = 0;
};
