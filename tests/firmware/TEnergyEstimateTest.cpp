#include "firmware/core/TEnergyEstimate.h"

#include "firmware/core/TBoardSettings.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

TEST(TEnergyEstimateTest, FiveMetAtSeventyFiveKilogramsIs375KcalAnHour) {
    static_assert(TrainingMetTenths == 50 && BodyWeightKg == 75);
    struct TCase {
        std::uint32_t MovingMs;
        std::uint32_t MilliKcal;
    };
    const TCase cases[] = {
        {0, 0},        {9, 0},          {10, 1},           {36000, 3750},
        {60000, 6250}, {362000, 37708}, {3600000, 375000}, {10 * 3600000U, 3750000},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(EnergyMilliKcal(c.MovingMs), c.MilliKcal) << c.MovingMs << " ms";
    }
}

TEST(TEnergyEstimateTest, StaysExactOverTheWholeClockWhereTheProductWouldNotFit) {
    // The exact value, rounded down, for times whose product with the rate leaves 32 bits.
    for (const std::uint32_t movingMs :
         {1'145'324U, 1'145'325U, 99'999'999U, 4'000'000'007U, 4'294'967'295U}) {
        const std::uint64_t exact =
            std::uint64_t{movingMs} * TrainingMetTenths * BodyWeightKg / 36000;
        EXPECT_EQ(EnergyMilliKcal(movingMs), exact) << movingMs << " ms";
    }
}

} // namespace
