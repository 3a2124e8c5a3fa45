#include "firmware/core/TEnergyEstimate.h"

#include "firmware/core/TBoardSettings.h"

uint32_t EnergyMilliKcal(uint32_t movingMs) {
    // kcal = MET × kg × ms / 3,600,000, so mkcal = MET tenths × kg × ms / 36,000. Whole units of
    // 36 s and the rest apart, so that no product leaves 32 bits in the 49 days the clock holds.
    constexpr uint32_t perUnit = TrainingMetTenths * BodyWeightKg;
    constexpr uint32_t unitMs = 36000;
    return movingMs / unitMs * perUnit + movingMs % unitMs * perUnit / unitMs;
}
