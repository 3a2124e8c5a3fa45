#pragma once

#include "common/TDateTime.h"
#include "common/TMonotonicClock.h"
#include "common/TRegionalSettings.h"

#include <chrono>
#include <string>

// What the program's core takes from the system. The program uses the real ones; tests fix the
// clocks and the folder.
struct TCoreServices {
    std::string ProgramFolder; // with its trailing '/'
    TRegionalSettings RegionalSettings;
    TClock Clock;
    // What the training time is measured on.
    TMonotonicClock TrainingClock = std::chrono::steady_clock::now;
    // The microcontroller to read the training values from (--serial); empty: the simulation.
    std::string SerialDevice;
    // Where the workouts read from the device are kept; empty: none are recorded.
    std::string WorkoutFolder;
};
