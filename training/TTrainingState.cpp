#include "training/TTrainingState.h"

namespace {

// 0.0018 per tick, in raw units.
constexpr std::int64_t StreckeStepRaw = 18;

// distance × 3.3 rounded to the nearest raw unit. The raw distance is always a multiple of 18, so
// the exact product (59.4 per tick) never ends in a half and plain integer rounding matches the
// extended-precision multiplication with ties to even; integers also keep the energy free of any
// drift.
std::int64_t EnergieOf(std::int64_t streckeRaw) {
    return (streckeRaw * 33 + 5) / 10;
}

} // namespace

void TTrainingState::ResetTraining(TMonotonicMoment now) {
    const std::lock_guard lock(FTrainingLock);
    FValues = TTrainingValues{now, TCurrency{0}, TCurrency{0}};
}

void TTrainingState::AdvanceTraining() {
    const std::lock_guard lock(FTrainingLock);
    FValues.FStrecke.Raw += StreckeStepRaw;
    FValues.FEnergie.Raw = EnergieOf(FValues.FStrecke.Raw);
}

TTrainingValues TTrainingState::Snapshot() const {
    const std::lock_guard lock(FTrainingLock);
    return FValues;
}
