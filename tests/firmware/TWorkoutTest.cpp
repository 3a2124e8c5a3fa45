#include "firmware/core/TWorkout.h"

#include "firmware/core/TBoardSettings.h"
#include "firmware/core/TRecordText.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace {

// The board's view of a workout: the edges of both lines as its interrupts see them, contact
// bounces included, and its records at their times.
class TWorkoutDriver {
public:
    explicit TWorkoutDriver(bool turnLineActive = false) : FWorkout(turnLineActive, 0) {}

    // Turns every `turnMs` and beats every `beatMs` (0 for none) for `forMs`.
    void Ride(std::uint32_t forMs, std::uint32_t turnMs, std::uint32_t beatMs) {
        const std::uint32_t end = FNowMs + forMs;
        for (; FNowMs < end; ++FNowMs) {
            const std::uint32_t sinceStart = forMs - (end - FNowMs);
            if (turnMs > 0 && sinceStart % turnMs == 0) {
                // Closing with a bounce, and opening with one 20 ms later.
                FWorkout.TurnLine(true, FNowMs);
                FWorkout.TurnLine(false, FNowMs);
                FWorkout.TurnLine(true, FNowMs);
            }
            if (turnMs > 0 && sinceStart % turnMs == 20) {
                FWorkout.TurnLine(false, FNowMs);
                FWorkout.TurnLine(true, FNowMs);
                FWorkout.TurnLine(false, FNowMs);
            }
            if (beatMs > 0 && sinceStart % beatMs == 0) {
                FWorkout.Beat(FNowMs);
            }
        }
    }

    void Hold(std::uint32_t forMs) {
        FWorkout.TurnLine(true, FNowMs);
        FNowMs += forMs;
    }

    void Release() { FWorkout.TurnLine(false, FNowMs); }

    TRecordValues Values() const { return FWorkout.Values(FNowMs); }

    std::string Record() const {
        char storage[RecordCapacity];
        return std::string(storage, WriteRecord(Values(), storage, sizeof storage));
    }

private:
    TWorkout FWorkout;
    // The board has been on for a second when the rider starts.
    std::uint32_t FNowMs = 1000;
};

TEST(TWorkoutTest, TheFirstRecordIsAllZeroAndReady) {
    const TWorkoutDriver board;
    EXPECT_EQ(board.Record(), "Strecke;0.00\r\n"
                              "Tempo;0.0\r\n"
                              "Energie;0.0\r\n"
                              "Puls;0\r\n"
                              "Trainingzeit;0:00:00\r\n"
                              "Umdrehungen;0\r\n"
                              "Stz2S;Bereit\r\n"
                              "\r\n");
}

TEST(TWorkoutTest, SteadyFasterAndStopGiveDistanceSpeedPulseTimeAndPause) {
    TWorkoutDriver board;
    // 60 s at a turn a second with a heart at 75, then 30 s at two turns a second at 100.
    board.Ride(60000, 1000, 800);
    TRecordValues values = board.Values();
    EXPECT_EQ(values.Turns, 60U);
    EXPECT_EQ(values.DistanceMm, 60 * MillimetresPerTurn);
    EXPECT_EQ(values.SpeedMilliKmh, 10800U);
    EXPECT_EQ(values.PulseBpm, 75U);
    // From the second turn at 1 s to 60 s.
    EXPECT_EQ(values.TrainingSeconds, 59U);
    EXPECT_EQ(values.Status, TBoardStatus::Training);

    board.Ride(30000, 500, 600);
    values = board.Values();
    EXPECT_EQ(values.Turns, 120U);
    EXPECT_EQ(values.SpeedMilliKmh, 21600U);
    EXPECT_EQ(values.PulseBpm, 100U);
    EXPECT_EQ(values.TrainingSeconds, 89U);

    // Off the machine; the strap still sends.
    board.Ride(10000, 0, 600);
    values = board.Values();
    EXPECT_EQ(values.SpeedMilliKmh, 0U);
    EXPECT_EQ(values.Turns, 120U);
    EXPECT_EQ(values.TrainingSeconds, 91U) << "3 s after the last turn";
    EXPECT_EQ(values.EnergyMilliKcal, 91500 * TrainingMetTenths * BodyWeightKg / 36000);
    EXPECT_EQ(values.PulseBpm, 100U);
    EXPECT_EQ(values.Status, TBoardStatus::Pause);
    EXPECT_EQ(board.Record(), "Strecke;0.36\r\n"
                              "Tempo;0.0\r\n"
                              "Energie;9.5\r\n"
                              "Puls;100\r\n"
                              "Trainingzeit;0:01:31\r\n"
                              "Umdrehungen;120\r\n"
                              "Stz2S;Pause\r\n"
                              "\r\n");

    // The strap taken off.
    board.Ride(PulseTimeoutMs, 0, 0);
    EXPECT_EQ(board.Values().PulseBpm, 0U);
}

TEST(TWorkoutTest, AStuckTurnLineIsReportedUntilItIsReleased) {
    TWorkoutDriver board;
    board.Ride(10000, 1000, 0);
    board.Hold(TurnStuckMs - 1);
    EXPECT_EQ(board.Values().Status, TBoardStatus::Pause);
    board.Hold(1);
    EXPECT_EQ(board.Values().Status, TBoardStatus::TurnSensorStuck);
    EXPECT_NE(board.Record().find("\r\nStz2F;Drehsensor klemmt\r\n\r\n"), std::string::npos);
    board.Release();
    EXPECT_EQ(board.Values().Status, TBoardStatus::Pause);
    // Closing the contact again is a turn; the hold was one.
    EXPECT_EQ(board.Values().Turns, 11U);
}

TEST(TWorkoutTest, ABoardStartedOnAClosedContactCountsFromTheFirstRelease) {
    TWorkoutDriver board(true);
    board.Ride(1000, 0, 0);
    EXPECT_EQ(board.Values().Turns, 0U);
    board.Release();
    board.Ride(1000, 0, 0);
    board.Ride(5000, 1000, 0);
    EXPECT_EQ(board.Values().Turns, 5U);
    EXPECT_EQ(board.Values().SpeedMilliKmh, 10800U);
}

} // namespace
