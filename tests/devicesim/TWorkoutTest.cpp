#include "tools/device-sim/TWorkout.h"

#include "devicesim/ProtocolLine.h"

#include <gtest/gtest.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

void AdvanceTo(TWorkout& workout, std::chrono::milliseconds moment) {
    workout.Advance(moment - workout.Elapsed());
}

} // namespace

TEST(TWorkout, RunsThroughItsPhasesWithinTheProtocolsRanges) {
    TWorkout workout;
    TWorkoutValues before = workout.Values();
    std::vector<std::string> phases;
    // The workout, and ten minutes of standing still after it.
    for (int second = 0; second <= 1920; ++second) {
        AdvanceTo(workout, std::chrono::seconds(second));
        const TWorkoutValues now = workout.Values();
        SCOPED_TRACE(second);
        ASSERT_GE(now.FStreckeKm, before.FStreckeKm);
        ASSERT_GE(now.FEnergieKcal, before.FEnergieKcal);
        ASSERT_GE(now.FTrainingSeconds, before.FTrainingSeconds);
        ASSERT_GE(now.FTempoKmh, 0);
        ASSERT_LE(now.FTempoKmh, 20);
        ASSERT_GE(now.FPuls, 0);
        ASSERT_LE(now.FPuls, 200);
        ASSERT_LE(Utf8Characters(now.FStatus).value_or(99), 40U);
        // The belt finds contact after 20 s; till then it reports so and there is no pulse.
        ASSERT_EQ(now.FFault, second < 20 ? "Pulsgurt: kein Signal" : "");
        ASSERT_EQ(now.FPuls == 0, second < 20);
        if (phases.empty() || phases.back() != now.FStatus) {
            phases.push_back(now.FStatus);
        }
        before = now;
    }
    EXPECT_EQ(phases, (std::vector<std::string>{
                          "Aufwärmen", "Intervall 1 von 4: schnell", "Intervall 1 von 4: locker",
                          "Intervall 2 von 4: schnell", "Intervall 2 von 4: locker",
                          "Intervall 3 von 4: schnell", "Intervall 3 von 4: locker",
                          "Intervall 4 von 4: schnell", "Intervall 4 von 4: locker", "Ausrollen",
                          "Training beendet"}));
    EXPECT_GT(before.FStreckeKm, 2.5);
    EXPECT_LT(before.FStreckeKm, 6);
}

// The pace follows a new target within seconds, the pulse only within tens of seconds: into the
// first fast minute and out of it into the easy ones.
TEST(TWorkout, PulseFollowsThePaceWithALag) {
    struct TChange {
        std::chrono::seconds FAt;
        double FTargetKmh;
    };
    for (const TChange change : {TChange{300s, 16.0}, TChange{360s, 9.5}}) {
        SCOPED_TRACE(change.FAt.count());
        TWorkout workout;
        AdvanceTo(workout, change.FAt);
        const TWorkoutValues start = workout.Values();
        AdvanceTo(workout, change.FAt + 15s);
        const TWorkoutValues soon = workout.Values();

        EXPECT_NEAR(soon.FTempoKmh, change.FTargetKmh, 1.0);
        // The pulse the new pace holds in the long run; a few seconds in, the heart is still
        // far from it.
        const double settledPulse = 62 + 6.5 * change.FTargetKmh;
        const double wayGone = (soon.FPuls - start.FPuls) / (settledPulse - start.FPuls);
        EXPECT_GT(wayGone, 0.1);
        EXPECT_LT(wayGone, 0.6);

        AdvanceTo(workout, change.FAt + 60s);
        EXPECT_GT((workout.Values().FPuls - start.FPuls) / (settledPulse - start.FPuls), 0.7);
    }
}

TEST(TWorkout, TrainingTimeRunsOnlyWhileMoving) {
    TWorkout workout;
    AdvanceTo(workout, 600s);
    EXPECT_NEAR(static_cast<double>(workout.Values().FTrainingSeconds), 600, 1);
    AdvanceTo(workout, 1400s);
    const TWorkoutValues stopped = workout.Values();
    EXPECT_EQ(stopped.FTempoKmh, 0);
    EXPECT_GE(stopped.FTrainingSeconds, 1320);
    EXPECT_LE(stopped.FTrainingSeconds, 1340);
    AdvanceTo(workout, 1500s);
    EXPECT_EQ(workout.Values().FTrainingSeconds, stopped.FTrainingSeconds);
    EXPECT_EQ(workout.Values().FStreckeKm, stopped.FStreckeKm);
}

// A workout run faster takes longer steps; it must take the same course.
TEST(TWorkout, SameCourseHoweverTheTimeIsCut) {
    TWorkout bySeconds;
    TWorkout byOddSteps;
    TWorkout byLongSteps;
    for (int i = 0; i < 1320; ++i) {
        bySeconds.Advance(1000ms);
    }
    for (int i = 0; i < 8800; ++i) {
        byOddSteps.Advance(150ms);
    }
    for (int i = 0; i < 132; ++i) {
        byLongSteps.Advance(10000ms);
    }
    for (const TWorkout* other : {&byOddSteps, &byLongSteps}) {
        const TWorkoutValues expected = bySeconds.Values();
        const TWorkoutValues values = other->Values();
        EXPECT_EQ(values.FStreckeKm, expected.FStreckeKm);
        EXPECT_EQ(values.FTempoKmh, expected.FTempoKmh);
        EXPECT_EQ(values.FEnergieKcal, expected.FEnergieKcal);
        EXPECT_EQ(values.FPuls, expected.FPuls);
        EXPECT_EQ(values.FTrainingSeconds, expected.FTrainingSeconds);
        EXPECT_EQ(values.FStatus, expected.FStatus);
    }
}
