#include "training/TTrainingState.h"

#include "common/TCurrency.h"

#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

struct TTickCase {
    int Ticks;
    std::int64_t StreckeRaw;
    std::int64_t EnergieRaw;
    const char* StreckeText;
    const char* EnergieText;
};

void PrintTo(const TTickCase& c, std::ostream* os) {
    *os << c.Ticks << " ticks";
}

class TTrainingTicksTest : public testing::TestWithParam<TTickCase> {};

TEST_P(TTrainingTicksTest, DistanceAndEnergyFollowTheTickCount) {
    const TTickCase& c = GetParam();
    TTrainingState state;
    const TMonotonicMoment start = TMonotonicMoment{} + std::chrono::hours(3);
    state.ResetTraining(start);
    for (int tick = 0; tick < c.Ticks; ++tick) {
        state.AdvanceTraining();
    }
    const TTrainingValues values = state.Snapshot();
    EXPECT_EQ(values.FTrainingStart, start);
    EXPECT_EQ(values.FStrecke.Raw, c.StreckeRaw);
    EXPECT_EQ(values.FEnergie.Raw, c.EnergieRaw);
    EXPECT_EQ(FormatCurrency(values.FStrecke, 2, ","), c.StreckeText);
    EXPECT_EQ(FormatCurrency(values.FEnergie, 1, ","), c.EnergieText);
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, TTrainingTicksTest,
    testing::Values(TTickCase{0, 0, 0, "0,00", "0,0"}, TTickCase{1, 18, 59, "0,00", "0,0"},
                    TTickCase{2, 36, 119, "0,00", "0,0"}, TTickCase{3, 54, 178, "0,01", "0,0"},
                    TTickCase{5, 90, 297, "0,01", "0,0"}, TTickCase{10, 180, 594, "0,02", "0,1"},
                    TTickCase{25, 450, 1485, "0,04", "0,1"},
                    TTickCase{75, 1350, 4455, "0,14", "0,4"},
                    TTickCase{6025, 108450, 357885, "10,84", "35,8"},
                    TTickCase{36000, 648000, 2138400, "64,80", "213,8"}));

TEST(TTrainingState, ResetStartsAFreshTraining) {
    TTrainingState state;
    state.ResetTraining(TMonotonicMoment{} + std::chrono::seconds(1));
    for (int tick = 0; tick < 7; ++tick) {
        state.AdvanceTraining();
    }
    state.ResetTraining(TMonotonicMoment{} + std::chrono::seconds(5));
    TTrainingValues values = state.Snapshot();
    EXPECT_EQ(values.FTrainingStart, TMonotonicMoment{} + std::chrono::seconds(5));
    EXPECT_EQ(values.FStrecke, TCurrency{0});
    EXPECT_EQ(values.FEnergie, TCurrency{0});

    state.AdvanceTraining();
    values = state.Snapshot();
    EXPECT_EQ(values.FStrecke, TCurrency{18});
    EXPECT_EQ(values.FEnergie, TCurrency{59});
}

// Readers on other threads must never see a distance from one tick with the energy of another.
TEST(TTrainingStateConcurrency, SnapshotsAreAlwaysConsistent) {
    constexpr int Ticks = 200'000;
    constexpr int Readers = 2;
    TTrainingState state;
    state.ResetTraining(TMonotonicMoment{} + std::chrono::milliseconds(42));
    std::atomic<bool> writerDone{false};
    std::atomic<int> faults{0};
    std::atomic<long> snapshots{0};

    std::vector<std::jthread> readers;
    for (int reader = 0; reader < Readers; ++reader) {
        readers.emplace_back([&] {
            std::int64_t previous = 0;
            bool lastRound = false;
            while (!lastRound) {
                // One more snapshot after the writer has finished, so every reader sees the end.
                lastRound = writerDone.load();
                const TTrainingValues values = state.Snapshot();
                const std::int64_t strecke = values.FStrecke.Raw;
                if (values.FEnergie.Raw != (strecke * 33 + 5) / 10 || strecke % 18 != 0 ||
                    strecke < previous ||
                    values.FTrainingStart != TMonotonicMoment{} + std::chrono::milliseconds(42)) {
                    faults.fetch_add(1);
                }
                if (lastRound && strecke != Ticks * 18LL) {
                    faults.fetch_add(1);
                }
                previous = strecke;
                snapshots.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    {
        std::jthread writer([&] {
            for (int tick = 0; tick < Ticks; ++tick) {
                state.AdvanceTraining();
            }
            writerDone.store(true);
        });
    }
    readers.clear(); // joins
    EXPECT_EQ(faults.load(), 0);
    EXPECT_GE(snapshots.load(), Readers);
}

} // namespace
