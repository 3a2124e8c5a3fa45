#pragma once

#include "common/TCurrency.h"
#include "common/TMonotonicClock.h"

// One consistent copy of the simulated training: when its clock started, on the monotonic clock,
// the distance and the energy, all from the same tick. Thread safe: a plain value.
struct TTrainingValues {
    TMonotonicMoment FTrainingStart;
    TCurrency FStrecke;
    TCurrency FEnergie;
};
