#pragma once

#include <string>
#include <string_view>

// The scripted workout: five minutes of warm-up, four intervals of a fast minute and two easy
// ones, five minutes of cool-down, then standing still. Pure functions; thread safe.

// The workout proper lasts this long; after it the person stands still.
inline constexpr double WorkoutPlanSeconds = 1320;

// Where the plan stands at a moment of the workout.
struct TWorkoutPhase {
    // The pace the person aims for; 0 means standing still.
    double FTargetKmh = 0;
    // Names the phase, such as "Intervall 2 von 4: schnell"; never over 40 characters.
    std::string FStatus;
};

TWorkoutPhase WorkoutPhaseAt(double seconds);

// The device's error text at a moment of the workout, empty while there is none. The pulse belt
// finds no contact in the first seconds, as a dry belt does, so that a workout also shows how a
// device reports a fault and a missing pulse.
std::string_view WorkoutFaultAt(double seconds);
