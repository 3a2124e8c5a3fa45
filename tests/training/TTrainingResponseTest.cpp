#include "training/TTrainingResponse.h"

#include "training/TSimulatedTraining.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t Second = 1000;
constexpr std::int64_t Minute = 60 * Second;
constexpr std::int64_t Hour = 60 * Minute;

TDateTime At(int hour, int minute, int second, int millisecond = 0) {
    return EncodeDateTime({2025, 2, 3, hour, minute, second, millisecond});
}

// Any moment of the monotonic clock will do: only differences from it count.
const TMonotonicMoment TrainingStart = TMonotonicMoment{} + std::chrono::hours(5000);

TMonotonicMoment AfterStart(std::int64_t ms) {
    return TrainingStart + std::chrono::milliseconds(ms);
}

// A clock that hands out the given readings in order and counts how often it was read.
class TSequenceClock {
public:
    TSequenceClock(std::initializer_list<TDateTime> readings) : FReadings(readings) {}

    TClock Clock() {
        return [this] { return FReadings.at(FReads++); };
    }
    std::size_t Reads() const { return FReads; }

private:
    std::vector<TDateTime> FReadings;
    std::size_t FReads = 0;
};

// The training clock started 10 min 5 s ago, and 6,025 ticks have run.
TTrainingValues WorkedExampleValues() {
    return TTrainingValues{TrainingStart, TCurrency{108450}, TCurrency{357885}};
}
const TMonotonicMoment WorkedExampleNow = AfterStart(10 * Minute + 5 * Second);

// The simulation's answer as it goes on the wire.
std::string BuildTrainingResponse(const TTrainingValues& values, TMonotonicMoment trainingNow,
                                  const TClock& clock, const TRegionalSettings& settings) {
    std::string answer;
    AppendSimulatedTrainingResponse(answer, values, trainingNow, clock, settings);
    return answer;
}

// The training time as the simulation shows it.
std::string FormatElapsed(std::int64_t elapsedMs, char timeSeparator) {
    std::string text;
    AppendTrainingTime(text, SimulatedTrainingSeconds(elapsedMs), timeSeparator);
    return text;
}

std::string FormatStatusDateTime(TDateTime value, char timeSeparator) {
    std::string text;
    AppendStatusDateTime(text, value, timeSeparator);
    return text;
}

TEST(TTrainingResponse, WorkedExampleByteForByte) {
    TSequenceClock clock{At(14, 7, 30, 400), At(14, 7, 30, 999)};
    const std::string response = BuildTrainingResponse(WorkedExampleValues(), WorkedExampleNow,
                                                       clock.Clock(), GermanRegionalSettings());

    const std::string expected = "Trainingzeit;00:10:05\r\n"
                                 "Strecke;10,84\r\n"
                                 "Tempo;7,1\r\n"
                                 "Energie;35,8\r\n"
                                 "Puls;92\r\n"
                                 "Statuszeile1;03.02.2025 14:07:30\r\n"
                                 "Stz2S;Statusinformation\r\n"
                                 "\r\n";
    EXPECT_EQ(response, expected);
    EXPECT_EQ(response.size(), 133u);
    EXPECT_EQ(clock.Reads(), 2u);
}

TEST(TTrainingResponse, DecimalSeparatorChangesOnlyTheNumbers) {
    // A point, and the Arabic decimal separator U+066B of ps_AF, which takes two bytes in UTF-8.
    for (const std::string separator : {".", "\xd9\xab"}) {
        TRegionalSettings settings = GermanRegionalSettings();
        settings.DecimalSeparator = separator;
        TSequenceClock clock{At(14, 7, 30), At(14, 7, 30)};
        EXPECT_EQ(
            BuildTrainingResponse(WorkedExampleValues(), WorkedExampleNow, clock.Clock(), settings),
            "Trainingzeit;00:10:05\r\n"
            "Strecke;10" +
                separator +
                "84\r\n"
                "Tempo;7,1\r\n"
                "Energie;35" +
                separator +
                "8\r\n"
                "Puls;92\r\n"
                "Statuszeile1;03.02.2025 14:07:30\r\n"
                "Stz2S;Statusinformation\r\n"
                "\r\n");
    }
}

TEST(TTrainingResponse, PointTimeSeparatorInBothTimesAndStatusStillChosenBySeconds) {
    TRegionalSettings settings = GermanRegionalSettings();
    settings.TimeSeparator = '.';
    TSequenceClock clock{At(14, 7, 30), At(14, 7, 33)};
    EXPECT_EQ(
        BuildTrainingResponse(WorkedExampleValues(), WorkedExampleNow, clock.Clock(), settings),
        "Trainingzeit;00.10.05\r\n"
        "Strecke;10,84\r\n"
        "Tempo;7,1\r\n"
        "Energie;35,8\r\n"
        "Puls;92\r\n"
        "Statuszeile1;03.02.2025 14.07.30\r\n"
        "Stz2F;Fehlermeldung\r\n"
        "\r\n");
}

struct TStatusCase {
    int SecondsDigit;
    const char* Line7; // nullptr: no seventh line
    std::size_t WireBytes;
};

void PrintTo(const TStatusCase& c, std::ostream* os) {
    *os << "seconds ending in " << c.SecondsDigit;
}

class TSecondStatusLineTest : public testing::TestWithParam<TStatusCase> {};

// Only the second reading chooses; the first stays at the worked example's second.
TEST_P(TSecondStatusLineTest, ChosenByTheUnitsDigitOfTheThirdReading) {
    const TStatusCase& c = GetParam();
    TSequenceClock clock{At(14, 7, 30), At(14, 8, 40 + c.SecondsDigit)};
    const std::string response = BuildTrainingResponse(WorkedExampleValues(), WorkedExampleNow,
                                                       clock.Clock(), GermanRegionalSettings());

    const std::string sixLines = "Trainingzeit;00:10:05\r\n"
                                 "Strecke;10,84\r\n"
                                 "Tempo;7,1\r\n"
                                 "Energie;35,8\r\n"
                                 "Puls;92\r\n"
                                 "Statuszeile1;03.02.2025 14:07:30\r\n";
    const std::string expected = (c.Line7 ? sixLines + c.Line7 + "\r\n" : sixLines) + "\r\n";
    EXPECT_EQ(response, expected);
    EXPECT_EQ(response.size(), c.WireBytes);
}

INSTANTIATE_TEST_SUITE_P(Digits, TSecondStatusLineTest,
                         testing::Values(TStatusCase{0, "Stz2S;Statusinformation", 133},
                                         TStatusCase{1, nullptr, 108}, TStatusCase{2, nullptr, 108},
                                         TStatusCase{3, "Stz2F;Fehlermeldung", 129},
                                         TStatusCase{4, nullptr, 108}, TStatusCase{5, nullptr, 108},
                                         TStatusCase{6, "Stz2; ", 116},
                                         TStatusCase{7, nullptr, 108}, TStatusCase{8, nullptr, 108},
                                         TStatusCase{9, nullptr, 108}));

TEST(TTrainingResponse, EachLineUsesItsOwnClockReading) {
    TSequenceClock clock{At(14, 7, 29, 999), At(14, 7, 30, 0)};
    const std::string response = BuildTrainingResponse(
        TTrainingValues{TrainingStart, TCurrency{0}, TCurrency{0}},
        AfterStart(7 * Minute + 29 * Second + 998), clock.Clock(), GermanRegionalSettings());
    EXPECT_EQ(response, "Trainingzeit;00:07:29\r\n"
                        "Strecke;0,00\r\n"
                        "Tempo;7,1\r\n"
                        "Energie;0,0\r\n"
                        "Puls;92\r\n"
                        "Statuszeile1;03.02.2025 14:07:29\r\n"
                        "Stz2S;Statusinformation\r\n"
                        "\r\n");
    EXPECT_EQ(clock.Reads(), 2u);
}

// The wall clock set back by NTP, or by an hour at the end of summer time, or forward at its
// start: the status line follows it, the training time runs on as measured.
TEST(TTrainingResponse, WallClockStepsLeaveTheTrainingTimeRunningOn) {
    struct TStep {
        TDateTime Wall;
        std::int64_t Trained;
        const char* TrainingLine;
        const char* StatusLine;
    };
    const TStep steps[] = {
        {At(2, 59, 50), 10 * Second, "Trainingzeit;00:00:10", "Statuszeile1;03.02.2025 02:59:50"},
        {At(2, 59, 46), 15 * Second, "Trainingzeit;00:00:15", "Statuszeile1;03.02.2025 02:59:46"},
        {At(2, 0, 5), 34 * Second, "Trainingzeit;00:00:34", "Statuszeile1;03.02.2025 02:00:05"},
        {At(3, 0, 6), 35 * Second, "Trainingzeit;00:00:35", "Statuszeile1;03.02.2025 03:00:06"},
    };
    for (const TStep& step : steps) {
        TSequenceClock clock{step.Wall, step.Wall};
        const std::string response = BuildTrainingResponse(
            TTrainingValues{TrainingStart, TCurrency{18}, TCurrency{59}}, AfterStart(step.Trained),
            clock.Clock(), GermanRegionalSettings());
        EXPECT_NE(response.find(std::string(step.TrainingLine) + "\r\n"), std::string::npos)
            << response;
        EXPECT_NE(response.find(std::string(step.StatusLine) + "\r\n"), std::string::npos)
            << response;
    }
}

struct TElapsedCase {
    std::int64_t Ms;
    const char* Expected;
};

void PrintTo(const TElapsedCase& c, std::ostream* os) {
    *os << c.Ms << " ms";
}

class TFormatElapsedTest : public testing::TestWithParam<TElapsedCase> {};

TEST_P(TFormatElapsedTest, DropsDaysAndTruncatesSeconds) {
    EXPECT_EQ(FormatElapsed(GetParam().Ms, ':'), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Durations, TFormatElapsedTest,
    testing::Values(TElapsedCase{0, "00:00:00"}, TElapsedCase{999, "00:00:00"},
                    TElapsedCase{10 * Minute + 5 * Second, "00:10:05"},
                    TElapsedCase{10 * Minute + 5 * Second + 999, "00:10:05"},
                    TElapsedCase{25 * Hour + 3 * Minute, "01:03:00"},
                    TElapsedCase{24 * Hour - 1, "23:59:59"}, TElapsedCase{24 * Hour, "00:00:00"},
                    TElapsedCase{400 * 24 * Hour + 13 * Hour + 2 * Second, "13:00:02"},
                    TElapsedCase{-10 * Second, "00:00:10"},
                    TElapsedCase{-(25 * Hour + 3 * Minute + 999), "01:03:00"},
                    TElapsedCase{std::numeric_limits<std::int64_t>::min(), "07:12:55"}));

TEST(TFormatElapsed, UsesTheTimeSeparator) {
    EXPECT_EQ(FormatElapsed(10 * Minute + 5 * Second, '.'), "00.10.05");
}

TEST(TAppendTrainingTime, KeepsHoursBeyondADayInFull) {
    for (const auto& [seconds, expected] : std::vector<std::pair<std::uint64_t, std::string>>{
             {0, "00:00:00"},
             {9 * 3600 + 59, "09:00:59"},
             {25 * 3600 + 7, "25:00:07"},
             {9999ULL * 3600 + 59 * 60 + 59, "9999:59:59"}}) {
        std::string text = "Trainingzeit;";
        AppendTrainingTime(text, seconds, ':');
        EXPECT_EQ(text, "Trainingzeit;" + expected);
    }
}

// The lines are written the same for simulated and device values: what differs lies in the
// values alone.
TEST(TAppendTrainingResponse, WritesTheLinesOfTheValuesAndEndsWithTheEmptyLine) {
    TTrainingResponseValues values;
    values.TrainingSeconds = 26 * 3600 + 5;
    values.Strecke = TCurrency{108'450};
    values.Tempo = TCurrency{142'500};
    values.Energie = TCurrency{357'885};
    values.Puls = TCurrency{1'285'000};
    values.Statuszeile1 = At(14, 7, 30);
    TRegionalSettings settings = GermanRegionalSettings();
    settings.DecimalSeparator = ".";
    std::string answer = "kept;\r\n";
    AppendTrainingResponse(answer, values, settings);
    const std::string sixLines = "kept;\r\n"
                                 "Trainingzeit;26:00:05\r\n"
                                 "Strecke;10.84\r\n"
                                 "Tempo;14,2\r\n"
                                 "Energie;35.8\r\n"
                                 "Puls;128\r\n"
                                 "Statuszeile1;03.02.2025 14:07:30\r\n";
    EXPECT_EQ(answer, sixLines + "\r\n");

    values.Stz2Key = "Stz2F";
    values.Stz2Text = "Sensor klemmt";
    answer = "kept;\r\n";
    AppendTrainingResponse(answer, values, settings);
    EXPECT_EQ(answer, sixLines + "Stz2F;Sensor klemmt\r\n\r\n");
}

TEST(TFormatStatusDateTime, PadsEveryFieldAndTruncatesMilliseconds) {
    EXPECT_EQ(FormatStatusDateTime(At(14, 7, 30), ':'), "03.02.2025 14:07:30");
    EXPECT_EQ(FormatStatusDateTime(At(14, 7, 30), '.'), "03.02.2025 14.07.30");
    EXPECT_EQ(FormatStatusDateTime(EncodeDateTime({2024, 2, 29, 23, 59, 59, 999}), ':'),
              "29.02.2024 23:59:59");
    EXPECT_EQ(FormatStatusDateTime(EncodeDateTime({2025, 1, 5, 9, 5, 7, 0}), ':'),
              "05.01.2025 09:05:07");
    EXPECT_EQ(FormatStatusDateTime(EncodeDateTime({2025, 12, 31, 0, 0, 0, 0}), ':'),
              "31.12.2025 00:00:00");
    // A clock set far off: the year padded to four digits, or all of its digits.
    EXPECT_EQ(FormatStatusDateTime(EncodeDateTime({987, 6, 1, 12, 0, 0, 0}), ':'),
              "01.06.0987 12:00:00");
    EXPECT_EQ(FormatStatusDateTime(EncodeDateTime({12345, 6, 1, 12, 0, 0, 0}), ':'),
              "01.06.12345 12:00:00");
}

} // namespace
