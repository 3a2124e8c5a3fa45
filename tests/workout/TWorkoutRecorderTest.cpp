#include "workout/TWorkoutRecorder.h"

#include "TSteppedClock.h"
#include "workout/TWorkoutTotals.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A cross-trainer that sends a record every `Every`, as the device protocol asks, and the
// recorder it feeds; the test steps the clock between records or lets it run without any.
class TDevice {
public:
    static constexpr std::chrono::milliseconds Every{250};

    explicit TDevice(TWorkoutRecorder& recorder, TSteppedClock& clock)
        : FRecorder(recorder), FClock(clock) {}

    // Sends records for `duration`, the distance growing by `kmPerSecond` and the energy by
    // `kcalPerSecond`.
    void Train(std::chrono::milliseconds duration, double kmPerSecond, double kcalPerSecond = 0,
               double puls = 0) {
        for (auto sent = 0ms; sent < duration; sent += Every) {
            FClock.Step(Every);
            Values.Strecke.Raw += Km(kmPerSecond * 0.25).Raw;
            Values.Energie.Raw += Km(kcalPerSecond * 0.25).Raw;
            Values.Tempo = Km(kmPerSecond * 3600);
            Values.Puls = Km(puls);
            Send();
        }
    }
    // Silent for `duration`; the caller's tick goes on every 100 ms.
    void Silent(std::chrono::milliseconds duration) {
        for (auto passed = 0ms; passed < duration; passed += 100ms) {
            FClock.Step(100ms);
            Keep(FRecorder.Tick(FClock.Now()));
        }
    }
    // As an Arduino does when its port is opened again.
    void Restart() { Values = {}; }
    void Send() { Keep(FRecorder.Record(Values, FClock.Now())); }

    TWorkoutValues Values{Km(2.5), {}, Km(100), {}};
    std::vector<TWorkout> Ended;

private:
    void Keep(std::vector<TWorkout> ended) {
        for (auto& workout : ended) {
            Ended.push_back(std::move(workout));
        }
    }

    TWorkoutRecorder& FRecorder;
    TSteppedClock& FClock;
};

class WorkoutRecorderTest : public testing::Test {
protected:
    const std::vector<TWorkoutSample>& Samples() const {
        static const std::vector<TWorkoutSample> none;
        return Recorder.InProgress() ? Recorder.InProgress()->Samples : none;
    }

    TSteppedClock Clock;
    TWorkoutRecorder Recorder{Clock.UtcClock()};
    TDevice Device{Recorder, Clock};
};

TEST_F(WorkoutRecorderTest, BeginsWithTheFirstRecordWhoseDistanceGrows) {
    // A device that has counted before the program started, standing still.
    Device.Send();
    Device.Train(20s, 0);
    EXPECT_EQ(Recorder.InProgress(), nullptr);
    // Energy alone is no movement.
    Device.Train(2s, 0, 0.5);
    EXPECT_EQ(Recorder.InProgress(), nullptr);

    Device.Train(250ms, 0.004);
    ASSERT_NE(Recorder.InProgress(), nullptr);
    ASSERT_EQ(Samples().size(), 1u);
    // The first sample is the moment of the growing record, counted from the record before.
    EXPECT_EQ(Samples()[0].Time, Clock.Utc());
    EXPECT_EQ(Samples()[0].TrainingMs, 0);
    EXPECT_EQ(Samples()[0].Strecke, Km(0.001));
    EXPECT_EQ(Samples()[0].Energie, TCurrency{});
    EXPECT_EQ(Samples()[0].Tempo, Km(14.4));
}

TEST_F(WorkoutRecorderTest, TheFirstRecordAloneBeginsNothing) {
    // Nothing to compare with: the distance may have been counted long before.
    Device.Values.Strecke = Km(7.5);
    Device.Send();
    EXPECT_EQ(Recorder.InProgress(), nullptr);
    // Counts falling back (a restart) are no growth either; growth after them is.
    Device.Restart();
    Device.Send();
    EXPECT_EQ(Recorder.InProgress(), nullptr);
    Device.Train(250ms, 0.004);
    ASSERT_NE(Recorder.InProgress(), nullptr);
    EXPECT_EQ(Samples().back().Strecke, Km(0.001));
}

TEST_F(WorkoutRecorderTest, TakesOneSampleASecondWithTheLatestValues) {
    Device.Send();
    Device.Train(10s, 0.004, 0.2, 120);
    // The workout began with the first record, 250 ms in: samples at 0 s … 9 s of training.
    ASSERT_EQ(Samples().size(), 10u);
    for (std::size_t i = 0; i < Samples().size(); ++i) {
        const TWorkoutSample& sample = Samples()[i];
        EXPECT_EQ(sample.TrainingMs, static_cast<std::int64_t>(i) * 1000);
        EXPECT_EQ(sample.Time - Samples()[0].Time, std::chrono::seconds(i));
        // The record of that very moment: four records a second, one km in 250 s.
        EXPECT_EQ(sample.Strecke, Km(0.001 * static_cast<double>(1 + 4 * i))) << i;
        EXPECT_EQ(sample.Puls, Km(120));
    }
}

TEST_F(WorkoutRecorderTest, ACallerThatIsLateStillGetsOneSampleForEachSecond) {
    Device.Send();
    Device.Train(250ms, 0.004);
    // Nobody calls for 3 seconds while the device still counts: three samples are due at once.
    Clock.Step(3s);
    Device.Values.Strecke.Raw += Km(0.011).Raw;
    Device.Send();
    ASSERT_EQ(Samples().size(), 4u);
    EXPECT_EQ(Samples()[1].Strecke, Km(0.001)); // what was known at 1 s and 2 s
    EXPECT_EQ(Samples()[3].Strecke, Km(0.012)); // the record at 3 s
    EXPECT_EQ(Samples()[3].TrainingMs, 3000);
}

TEST_F(WorkoutRecorderTest, ASilentDevicePausesAndPausedTimeIsNoTrainingTime) {
    Device.Send();
    Device.Train(10s, 0.004, 0.2);
    const std::size_t before = Samples().size();
    Device.Silent(2900ms);
    EXPECT_FALSE(Recorder.Paused());
    Device.Silent(60s);
    EXPECT_TRUE(Recorder.Paused());
    // Samples run up to where the device counts as silent (3 s after its last record), no
    // further.
    ASSERT_EQ(Samples().size(), before + 3);
    const TWorkoutSample lastBefore = Samples().back();

    Device.Train(5s, 0.004, 0.2);
    EXPECT_FALSE(Recorder.Paused());
    ASSERT_NE(Recorder.InProgress(), nullptr);
    const TWorkoutSample& resumed = Samples()[before + 3];
    // The first record after the pause: training time goes on from where it stopped, the
    // wall-clock time shows the pause.
    EXPECT_EQ(resumed.TrainingMs, 9750 + 3000);
    EXPECT_GE(resumed.Time - lastBefore.Time, 60s);
    EXPECT_EQ(resumed.Strecke, Km(0.041));
    EXPECT_EQ(Samples().back().TrainingMs, 9750 + 3000 + 4000);
}

TEST_F(WorkoutRecorderTest, ARestartedDeviceAddsItsNewCountsToWhatWasReached) {
    Device.Send();
    Device.Train(60s, 0.004, 0.25);
    const TWorkoutSample reached = Samples().back();
    EXPECT_EQ(reached.Strecke, Km(0.237));
    // Unplugged, plugged in again: the board restarts and counts from zero.
    Device.Silent(20s);
    Device.Restart();
    Device.Send();
    EXPECT_EQ(Samples().back().Strecke, Km(0.240));
    Device.Train(10s, 0.004, 0.25);
    EXPECT_EQ(Samples().back().Strecke, Km(0.240 + 0.040));
    EXPECT_EQ(Samples().back().Energie, TCurrency{Km(15).Raw + Km(2.5).Raw});
    EXPECT_TRUE(Device.Ended.empty());

    // And once more without a pause in between: a quick reset while training.
    Device.Restart();
    Device.Train(1s, 0.004, 0.25);
    EXPECT_EQ(Samples().back().Strecke, Km(0.280 + 0.004));
    EXPECT_TRUE(Device.Ended.empty());

    // A device whose energy alone starts again: the distance goes on as it was.
    const TWorkoutSample before = Samples().back();
    Device.Values.Energie = {};
    Device.Train(1s, 0.004, 0.25);
    EXPECT_EQ(Samples().back().Strecke, Km(0.284 + 0.004));
    EXPECT_GT(Samples().back().Energie.Raw, before.Energie.Raw);
    EXPECT_LE(Samples().back().Energie.Raw, before.Energie.Raw + Km(0.25).Raw);
}

TEST_F(WorkoutRecorderTest, EndsTenMinutesAfterTheLastMovementAtThatMovement) {
    Device.Send();
    Device.Train(30s, 0.004, 0.2, 110);
    // Standing on the trainer, the device still sending.
    Device.Train(10min - 250ms, 0);
    ASSERT_NE(Recorder.InProgress(), nullptr) << "ended early";
    Device.Train(250ms, 0);
    EXPECT_EQ(Recorder.InProgress(), nullptr);
    ASSERT_EQ(Device.Ended.size(), 1u);

    // The stillness before the end is not part of the workout.
    const TWorkoutTotals totals = SummarizeWorkout(Device.Ended[0]);
    // Samples at 0 s … 29 s, and the one at 30 s that has the final distance.
    EXPECT_EQ(Device.Ended[0].Samples.size(), 31u);
    EXPECT_EQ(totals.TrainingMs, 30'000);
    EXPECT_EQ(totals.Strecke, Km(0.120));
    EXPECT_EQ(totals.Energie, Km(6));
    EXPECT_EQ(totals.AveragePuls, 110);

    // Moving again begins the next workout, from zero.
    Device.Train(2s, 0.004);
    ASSERT_NE(Recorder.InProgress(), nullptr);
    EXPECT_EQ(Samples().front().Strecke, Km(0.001));
}

TEST_F(WorkoutRecorderTest, ADeviceThatStaysAwayEndsTheWorkoutAfterTenMinutes) {
    Device.Send();
    Device.Train(30s, 0.004);
    Device.Silent(10min - 250ms);
    ASSERT_NE(Recorder.InProgress(), nullptr);
    Device.Silent(200ms);
    EXPECT_EQ(Recorder.InProgress(), nullptr);
    ASSERT_EQ(Device.Ended.size(), 1u);
    EXPECT_EQ(SummarizeWorkout(Device.Ended[0]).Strecke, Km(0.120));
}

TEST_F(WorkoutRecorderTest, ARecordLongAfterTheEndEndsTheOldAndBeginsANewWorkout) {
    Device.Send();
    Device.Train(30s, 0.004);
    // Nobody called in between; the record that comes moves again.
    Clock.Step(11min);
    Device.Values.Strecke.Raw += Km(0.002).Raw;
    Device.Send();
    ASSERT_EQ(Device.Ended.size(), 1u);
    EXPECT_EQ(SummarizeWorkout(Device.Ended[0]).Strecke, Km(0.120));
    ASSERT_NE(Recorder.InProgress(), nullptr);
    EXPECT_EQ(Samples().size(), 1u);
    EXPECT_EQ(Samples().front().Strecke, Km(0.002));
}

TEST_F(WorkoutRecorderTest, ClosingTheWindowEndsTheWorkoutInProgress) {
    EXPECT_FALSE(Recorder.End(Clock.Now()));
    Device.Send();
    Device.Train(5s, 0.004);
    Device.Train(5s, 0); // a pause before closing the window is left out
    const std::optional<TWorkout> ended = Recorder.End(Clock.Now());
    ASSERT_TRUE(ended);
    EXPECT_EQ(SummarizeWorkout(*ended).TrainingMs, 5000);
    EXPECT_EQ(SummarizeWorkout(*ended).Strecke, Km(0.020));
    EXPECT_EQ(Recorder.InProgress(), nullptr);
    EXPECT_FALSE(Recorder.End(Clock.Now()));
}

} // namespace
