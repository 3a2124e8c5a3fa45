// The firmware that goes onto the board, run on a simulated ATmega328P: pulses on its pins 2
// and 3 in, the records it writes to its serial line out, read from the pseudo-terminal as a
// program reads them.

#include "BoardRun.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// 2 s idle, 20 s at a turn a second (3 m a turn: 10.8 km/h) with a heart at 75, 10 s at two
// turns a second (21.6 km/h) at 100, 8 s stopped with the heart still at 100; then the board
// held in reset for 2 s, 1 s idle and six turns at a second.
const std::vector<std::string> Workout = {
    "--phase", "2,0,0", "--phase", "20,1000,800", "--phase", "10,500,600", "--phase", "8,0,600",
    "--reset", "2",     "--phase", "1,0,0",       "--phase", "6,1000,0",   "--phase", "3,0,0"};

// Up to the end of the workout: 40 s and 10 s at two records a second, and two start lines.
constexpr std::size_t WorkoutRecords = 2 + 80 + 20;

class TBoardSimulationTest : public testing::Test {
protected:
    static void SetUpTestSuite() { FRecords = RecordsOf(Workout, WorkoutRecords, &FRaw); }

    // Where the records after the reset begin: the first record after some training that is
    // the board's start line, a torn one, or one whose training time is 0 again.
    static std::size_t ResetAt() {
        const std::size_t trained = FirstWhere(FRecords, 1, [](const TBoardRecord& r) {
            return r.Has("Trainingzeit") && r["Trainingzeit"] != "0:00:00";
        });
        return FirstWhere(FRecords, trained, [](const TBoardRecord& r) {
            return r.Lines.empty() || r.Torn || r["Trainingzeit"] == "0:00:00";
        });
    }

    static inline std::vector<TBoardRecord> FRecords;
    static inline std::string FRaw;
};

TEST_F(TBoardSimulationTest, RecordsFollowTheDeviceProtocol) {
    ASSERT_EQ(FRecords.size(), WorkoutRecords);
    // The board's first bytes end a line, so that a line a reset cut off ends there.
    EXPECT_TRUE(FRaw.starts_with("\r\nStrecke;0.00\r\n"));
    for (std::size_t i = 0; i < FRaw.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(FRaw[i]);
        const bool lineEnd =
            (byte == '\r' && FRaw[i + 1] == '\n') || (byte == '\n' && i > 0 && FRaw[i - 1] == '\r');
        ASSERT_TRUE(lineEnd || (byte >= 32 && byte != 127)) << "byte " << i;
    }
    const std::regex number2(R"(\d+\.\d\d)");
    const std::regex number1(R"(\d+\.\d)");
    const std::regex whole(R"(\d+)");
    const std::regex clock(R"(\d+:\d\d:\d\d)");
    const std::set<std::string> keys = {"Strecke",      "Tempo",       "Energie", "Puls",
                                        "Trainingzeit", "Umdrehungen", "Stz2S",   "Stz2F"};
    std::size_t complete = 0;
    for (const TBoardRecord& record : FRecords) {
        if (record.Lines.empty() || record.Torn) {
            continue;
        }
        ++complete;
        for (const std::string& line : record.Lines) {
            EXPECT_LE(line.size(), 128U);
            EXPECT_TRUE(keys.count(line.substr(0, line.find(';'))) == 1) << line;
        }
        EXPECT_TRUE(std::regex_match(record["Strecke"], number2)) << record["Strecke"];
        EXPECT_TRUE(std::regex_match(record["Tempo"], number1)) << record["Tempo"];
        EXPECT_TRUE(std::regex_match(record["Energie"], number1)) << record["Energie"];
        EXPECT_TRUE(std::regex_match(record["Puls"], whole)) << record["Puls"];
        EXPECT_TRUE(std::regex_match(record["Umdrehungen"], whole)) << record["Umdrehungen"];
        EXPECT_TRUE(std::regex_match(record["Trainingzeit"], clock)) << record["Trainingzeit"];
        EXPECT_FALSE(record.Has("Stz2S") && record.Has("Stz2F"));
    }
    EXPECT_GE(complete, WorkoutRecords - 3);
}

TEST_F(TBoardSimulationTest, BeforeTheFirstTurnTheBoardIsReadyWithZeros) {
    ASSERT_GE(FRecords.size(), 4U);
    EXPECT_TRUE(FRecords[0].Lines.empty()) << "the start line";
    for (std::size_t i = 1; i <= 3; ++i) {
        const TBoardRecord& record = FRecords[i];
        EXPECT_EQ(record["Strecke"], "0.00");
        EXPECT_EQ(record["Tempo"], "0.0");
        EXPECT_EQ(record["Energie"], "0.0");
        EXPECT_EQ(record["Puls"], "0");
        EXPECT_EQ(record["Trainingzeit"], "0:00:00");
        EXPECT_EQ(record["Stz2S"], "Bereit");
    }
}

TEST_F(TBoardSimulationTest, ASteadyPaceShowsItsSpeedAndPulseAndRecordsComeEveryHalfSecond) {
    // Turns 5 and 15 are 10 s apart: 20 records.
    const std::size_t fifth = FirstWhere(FRecords, 0, [](auto& r) { return Turns(r) >= 5; });
    const std::size_t fifteenth = FirstWhere(FRecords, 0, [](auto& r) { return Turns(r) >= 15; });
    ASSERT_LT(fifteenth, FRecords.size());
    EXPECT_NEAR(static_cast<double>(fifteenth - fifth), 20.0, 1.0);
    std::size_t steady = 0;
    const std::size_t reset = ResetAt();
    for (std::size_t i = 0; i < reset; ++i) {
        const TBoardRecord& record = FRecords[i];
        if (Turns(record) >= 6 && Turns(record) <= 20) {
            ++steady;
            EXPECT_EQ(record["Tempo"], "10.8") << "after turn " << Turns(record);
            EXPECT_EQ(record["Puls"], "75") << "after turn " << Turns(record);
            EXPECT_FALSE(record.Has("Stz2S") || record.Has("Stz2F"));
        }
    }
    EXPECT_GE(steady, 28U);
}

TEST_F(TBoardSimulationTest, AFasterPaceShowsItsSpeedAndPulse) {
    std::size_t faster = 0;
    const std::size_t reset = ResetAt();
    for (std::size_t i = 0; i < reset; ++i) {
        const TBoardRecord& record = FRecords[i];
        if (Turns(record) >= 30 && Turns(record) <= 39) {
            ++faster;
            EXPECT_EQ(record["Tempo"], "21.6") << "after turn " << Turns(record);
            EXPECT_EQ(record["Puls"], "100") << "after turn " << Turns(record);
        }
    }
    EXPECT_GE(faster, 9U);
}

TEST_F(TBoardSimulationTest, StoppingShowsPauseAndHoldsDistanceTimeAndEnergy) {
    const std::size_t lastTurn = FirstWhere(FRecords, 0, [](auto& r) { return Turns(r) == 40; });
    const std::size_t stopped =
        FirstWhere(FRecords, lastTurn, [](auto& r) { return r["Tempo"] == "0.0"; });
    const std::size_t reset = ResetAt();
    ASSERT_LT(stopped, reset);
    // The speed falls to 0 3 s after the last turn.
    EXPECT_NEAR(static_cast<double>(stopped - lastTurn), 6.0, 1.0);
    EXPECT_GE(reset - stopped, 8U);
    for (std::size_t i = stopped; i < reset; ++i) {
        const TBoardRecord& record = FRecords[i];
        // 40 turns of 3 m; moving from the second turn at 3 s to 3 s after the last at 31.5 s;
        // 31.5 s at 5 MET and 75 kg.
        EXPECT_EQ(record["Strecke"], "0.12");
        EXPECT_EQ(record["Umdrehungen"], "40");
        EXPECT_EQ(record["Trainingzeit"], "0:00:31");
        EXPECT_EQ(record["Energie"], "3.3");
        EXPECT_EQ(record["Tempo"], "0.0");
        EXPECT_EQ(record["Stz2S"], "Pause");
        EXPECT_EQ(record["Puls"], "100") << "the heart is still measured";
    }
}

TEST_F(TBoardSimulationTest, AResetStartsTheCountsAgainWithTheFirstRecords) {
    const std::size_t reset = ResetAt();
    ASSERT_LT(reset, FRecords.size());
    // The board's start line after the last record before the reset, or the tail of the line
    // the reset cut off, ended by it.
    EXPECT_TRUE(FRecords[reset].Lines.empty() || FRecords[reset].Torn);
    const std::size_t first =
        FirstWhere(FRecords, reset, [](auto& r) { return !r.Lines.empty() && !r.Torn; });
    ASSERT_LT(first + 2, FRecords.size());
    for (std::size_t i = first; i < first + 2; ++i) {
        EXPECT_EQ(FRecords[i]["Strecke"], "0.00");
        EXPECT_EQ(FRecords[i]["Umdrehungen"], "0");
        EXPECT_EQ(FRecords[i]["Trainingzeit"], "0:00:00");
        EXPECT_EQ(FRecords[i]["Energie"], "0.0");
        EXPECT_EQ(FRecords[i]["Puls"], "0");
        EXPECT_EQ(FRecords[i]["Stz2S"], "Bereit");
    }
    const std::size_t moving =
        FirstWhere(FRecords, first, [](auto& r) { return r["Tempo"] == "10.8"; });
    EXPECT_LT(moving, FRecords.size()) << "counting again after the reset";
    const TBoardRecord& last = FRecords.back();
    // Six turns of 3 m: 18 m; moving from the second turn to 3 s after the sixth.
    EXPECT_EQ(last["Umdrehungen"], "6");
    EXPECT_EQ(last["Strecke"], "0.02");
    EXPECT_EQ(last["Trainingzeit"], "0:00:07");
    EXPECT_EQ(last["Stz2S"], "Pause");
}

TEST(TBoardSimulationFaultTest, ATurnLineThatStaysActiveIsAFaultUntilItIsReleased) {
    // 1 s idle, the contact closed for 12 s, 3 s released again.
    const std::vector<TBoardRecord> records =
        RecordsOf({"--phase", "1,0,0", "--phase", "12,held,0", "--phase", "3,0,0"}, 1 + 32);
    ASSERT_EQ(records.size(), 33U);
    const std::size_t fault =
        FirstWhere(records, 0, [](auto& r) { return r["Stz2F"] == "Drehsensor klemmt"; });
    const std::size_t released =
        FirstWhere(records, fault, [](auto& r) { return !r.Has("Stz2F"); });
    // Closed at 1 s, a fault 10 s later, released at 13 s; records every 0.5 s after the start
    // line.
    EXPECT_NEAR(static_cast<double>(fault), 1 + 22.0, 1.0);
    EXPECT_NEAR(static_cast<double>(released), 1 + 26.0, 1.0);
    for (std::size_t i = fault; i < released; ++i) {
        EXPECT_FALSE(records[i].Has("Stz2S")) << "the fault line replaces the status line";
    }
    // Closing the contact was one turn; no training came of it.
    EXPECT_EQ(records.back()["Umdrehungen"], "1");
    EXPECT_EQ(records.back()["Trainingzeit"], "0:00:00");
    EXPECT_EQ(records.back()["Stz2S"], "Bereit");
}

} // namespace
