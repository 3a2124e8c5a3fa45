#pragma once

#include "training/TTrainingValues.h"

#include <mutex>

// The simulated cross-trainer: a training clock, a distance that grows by a fixed step on every
// tick and an energy derived from that distance. Thread safe: the UI thread writes, server workers
// take snapshots; all three values are guarded together so that a reader never sees the distance
// of one tick with the energy of another.
class TTrainingState {
public:
    // UI thread: starts the training clock at `now`, a reading of the monotonic clock, and zeroes
    // distance and energy.
    void ResetTraining(TMonotonicMoment now);
    // UI thread, once per timer tick: the distance grows by 0.0018 and the energy becomes
    // distance × 3.3, rounded to four places.
    void AdvanceTraining();
    // Any thread: a copy of all three values, taken together.
    TTrainingValues Snapshot() const;

private:
    mutable std::mutex FTrainingLock;
    TTrainingValues FValues;
};
