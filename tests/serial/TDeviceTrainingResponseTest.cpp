#include "serial/TDeviceTrainingResponse.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const TDeviceSnapshot::TMoment Start{std::chrono::hours(1000)};

std::string BuildDeviceTrainingResponse(const TDeviceSnapshot& snapshot,
                                        TDeviceSnapshot::TMoment now, TDateTime wallNow,
                                        const TRegionalSettings& settings) {
    std::string answer;
    AppendDeviceTrainingResponse(answer, snapshot, now, wallNow, settings);
    return answer;
}

TRegionalSettings German() {
    TRegionalSettings settings;
    settings.DecimalSeparator = ",";
    settings.TimeSeparator = ':';
    return settings;
}

TDateTime Wall() {
    return EncodeDateTime(TDateTimeFields{2025, 2, 3, 14, 7, 30, 0});
}

TDeviceSnapshot Heard(TDeviceValues values) {
    TDeviceSnapshot snapshot;
    snapshot.Values = std::move(values);
    snapshot.LastRecordAt = Start + 605s;
    snapshot.CountedTrainingTime = 605s;
    return snapshot;
}

TDeviceValues Workout() {
    TDeviceValues values;
    values.Strecke = TCurrency{108'450}; // 10.845
    values.Tempo = TCurrency{142'500};   // 14.25
    values.Energie = TCurrency{357'885}; // 35.7885
    values.Puls = TCurrency{1'285'000};  // 128.5
    return values;
}

TEST(DeviceTrainingResponse, HasTheLinesAndFormsOfTheSimulatedAnswer) {
    const std::string answer =
        BuildDeviceTrainingResponse(Heard(Workout()), Start + 605'999ms, Wall(), German());
    EXPECT_EQ(answer, "Trainingzeit;00:10:05\r\n"
                      "Strecke;10,84\r\n"
                      "Tempo;14,2\r\n"
                      "Energie;35,8\r\n"
                      "Puls;128\r\n"
                      "Statuszeile1;03.02.2025 14:07:30\r\n"
                      "Stz2; \r\n"
                      "\r\n");
}

TEST(DeviceTrainingResponse, FollowsTheLocaleButSpeedKeepsItsComma) {
    TRegionalSettings settings;
    settings.DecimalSeparator = ".";
    settings.TimeSeparator = '.';
    const std::string answer =
        BuildDeviceTrainingResponse(Heard(Workout()), Start + 605s, Wall(), settings);
    EXPECT_NE(answer.find("Trainingzeit;00.10.05\r\nStrecke;10.84\r\nTempo;14,2\r\n"
                          "Energie;35.8\r\nPuls;128\r\nStatuszeile1;03.02.2025 14.07.30\r\n"),
              std::string::npos)
        << answer;
}

TEST(DeviceTrainingResponse, UsesTheDevicesTrainingTimeWhenItSendsOne) {
    TDeviceValues values = Workout();
    values.TrainingzeitMs = 3'723'000;
    const std::string answer =
        BuildDeviceTrainingResponse(Heard(values), Start + 605s, Wall(), German());
    EXPECT_EQ(answer.rfind("Trainingzeit;01:02:03\r\n", 0), 0u) << answer;
}

TEST(DeviceTrainingResponse, TrainingTimeKeepsItsHoursBeyondADay) {
    for (const auto& [milliseconds, line] : std::vector<std::pair<std::int64_t, std::string>>{
             {90'007'000, "Trainingzeit;25:00:07"},
             {(9999LL * 3600 + 59 * 60 + 59) * 1000, "Trainingzeit;9999:59:59"}}) {
        TDeviceValues values = Workout();
        values.TrainingzeitMs = milliseconds;
        const std::string answer =
            BuildDeviceTrainingResponse(Heard(values), Start + 605s, Wall(), German());
        EXPECT_EQ(answer.rfind(line + "\r\n", 0), 0u) << answer;
    }
    // Counted by the program, too.
    TDeviceSnapshot day = Heard(Workout());
    day.CountedTrainingTime = 26h;
    const std::string counted = BuildDeviceTrainingResponse(day, Start + 605s, Wall(), German());
    EXPECT_EQ(counted.rfind("Trainingzeit;26:00:00\r\n", 0), 0u) << counted;
}

TEST(DeviceTrainingResponse, SecondStatusLineIsTheDevicesErrorOrStatusOrCleared) {
    struct Case {
        const char* Stz2S;
        const char* Stz2F;
        const char* Line;
    };
    for (const Case& sample : {Case{"", "", "Stz2; "}, Case{"Pause", "", "Stz2S;Pause"},
                               Case{"", "Sensor klemmt", "Stz2F;Sensor klemmt"},
                               Case{"Pause", "Sensor klemmt", "Stz2F;Sensor klemmt"}}) {
        TDeviceValues values = Workout();
        values.Stz2S = sample.Stz2S;
        values.Stz2F = sample.Stz2F;
        const std::string answer =
            BuildDeviceTrainingResponse(Heard(values), Start + 606s, Wall(), German());
        EXPECT_TRUE(answer.ends_with("\r\n" + std::string(sample.Line) + "\r\n\r\n")) << answer;
    }
}

TEST(DeviceTrainingResponse, SilenceKeepsTheLastValuesAndSaysSo) {
    TDeviceValues values = Workout();
    values.Stz2S = "Intervall";
    const TDeviceSnapshot snapshot = Heard(values);
    const std::string fresh =
        BuildDeviceTrainingResponse(snapshot, Start + 607'999ms, Wall(), German());
    const std::string silent =
        BuildDeviceTrainingResponse(snapshot, Start + 608s, Wall(), German());
    EXPECT_TRUE(fresh.ends_with("Stz2S;Intervall\r\n\r\n")) << fresh;
    EXPECT_TRUE(silent.ends_with("Stz2F;Keine Daten vom Gerät\r\n\r\n")) << silent;
    EXPECT_NE(silent.find("Strecke;10,84\r\nTempo;14,2\r\nEnergie;35,8\r\nPuls;128\r\n"),
              std::string::npos);
    // The training time it counts itself stands with them.
    EXPECT_EQ(silent.rfind("Trainingzeit;00:10:05\r\n", 0), 0u) << silent;
}

// The training time the program counts for a device without `Trainingzeit`, on a clock stepped
// by the test: it runs while records come, stands while none comes, and goes on from there.
TEST(DeviceTrainingResponse, CountedTrainingTimeStandsWhileNoRecordComes) {
    struct Step {
        std::chrono::milliseconds At;
        bool Record; // a record arrives at that moment
        const char* Trainingzeit;
    };
    const std::vector<Step> steps{
        {0ms, true, "00:00:00"},
        {400ms, false, "00:00:00"},
        // Five seconds of records, two a second.
        {500ms, true, "00:00:00"},
        {1000ms, true, "00:00:01"},
        {1500ms, true, "00:00:01"},
        {2000ms, true, "00:00:02"},
        {2500ms, true, "00:00:02"},
        {3000ms, true, "00:00:03"},
        {3500ms, true, "00:00:03"},
        {4000ms, true, "00:00:04"},
        {4500ms, true, "00:00:04"},
        {5000ms, true, "00:00:05"},
        // Silence, then an unplug: 15 s and more without a record.
        {6000ms, false, "00:00:05"},
        {8000ms, false, "00:00:05"},
        {20000ms, false, "00:00:05"},
        {27000ms, false, "00:00:05"},
        // Back: it goes on from where it stood.
        {27100ms, true, "00:00:05"},
        {28100ms, true, "00:00:06"},
        {29100ms, true, "00:00:07"},
        // A board that restarts within the silence limit was not silent: that second counts.
        {31100ms, true, "00:00:09"},
        {31600ms, true, "00:00:09"},
        {32200ms, true, "00:00:10"},
        {60000ms, false, "00:00:10"},
    };
    TDeviceSnapshot snapshot;
    snapshot.Values = Workout();
    for (const Step& step : steps) {
        const TDeviceSnapshot::TMoment now = Start + step.At;
        if (step.Record) {
            snapshot.RecordsArrived(now);
        }
        const std::string answer = BuildDeviceTrainingResponse(snapshot, now, Wall(), German());
        EXPECT_EQ(answer.substr(0, answer.find('\r')),
                  "Trainingzeit;" + std::string(step.Trainingzeit))
            << "at " << step.At.count() << " ms";
    }
}

TEST(DeviceTrainingResponse, BeforeTheFirstRecordEverythingIsZero) {
    const std::string answer =
        BuildDeviceTrainingResponse(TDeviceSnapshot{}, Start, Wall(), German());
    EXPECT_EQ(answer, "Trainingzeit;00:00:00\r\n"
                      "Strecke;0,00\r\n"
                      "Tempo;0,0\r\n"
                      "Energie;0,0\r\n"
                      "Puls;0\r\n"
                      "Statuszeile1;03.02.2025 14:07:30\r\n"
                      "Stz2F;Keine Daten vom Gerät\r\n"
                      "\r\n");
}

TEST(DeviceValues, ARecordReplacesWhatItNamesAndItsStatusHoldsForItAlone) {
    TDeviceValues values = Workout();
    values.Stz2F = "alt";
    TDeviceRecord record;
    record.Strecke = TCurrency{200'000};
    record.Stz2S = "neu";
    values.Apply(record);
    EXPECT_EQ(values.Strecke.Raw, 200'000);
    EXPECT_EQ(values.Energie.Raw, 357'885);
    EXPECT_EQ(values.Stz2S, "neu");
    EXPECT_EQ(values.Stz2F, "");
    values.Apply(TDeviceRecord{});
    EXPECT_EQ(values.Stz2S, "");
    EXPECT_EQ(values.Strecke.Raw, 200'000);
}

} // namespace
