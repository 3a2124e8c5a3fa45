#pragma once

#include "common/TDateTime.h"
#include "training/TCurrency.h"

// One consistent copy of the simulated training: when its clock started, the distance and the
// energy, all from the same tick. Thread safe: a plain value.
struct TTrainingValues {
    TDateTime FTrainingStart;
    TCurrency FStrecke;
    TCurrency FEnergie;
};
