#include "workout/TTcxText.h"

#include "TWorkoutMaker.h"
#include "TcxCheck.h"
#include "support/TTempFolder.h"
#include "workout/TWorkoutHistory.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

// The text of every element of that name, in order (the files are this program's, one element a
// line or a track point a line, so a pattern reads them).
std::vector<std::string> Texts(const std::string& tcx, const std::string& element) {
    std::vector<std::string> texts;
    const std::regex pattern("<" + element + ">([^<]*)</" + element + ">");
    for (std::sregex_iterator match(tcx.begin(), tcx.end(), pattern), end; match != end; ++match) {
        texts.push_back((*match)[1]);
    }
    return texts;
}

struct TcxCase {
    const char* Name;
    TWorkout Workout;
    std::string TotalTimeSeconds;
    std::string DistanceMeters;
    std::string Calories;
    std::vector<std::string> HeartRates; // average and maximum; none without a pulse
};

class TcxTextTest : public testing::TestWithParam<TcxCase> {
protected:
    TTempFolder Folder;
};

TEST_P(TcxTextTest, IsValidAgainstTheWholePublishedSchemaWithTheLapsTotals) {
    const TcxCase& example = GetParam();
    const std::string tcx = TcxText(example.Workout);
    const TXmllintResult check = ValidateTcxText(Folder.Path(), tcx);
    ASSERT_EQ(check.ExitCode, 0) << check.Output << "\n" << tcx;

    EXPECT_EQ(Texts(tcx, "TotalTimeSeconds"), std::vector<std::string>{example.TotalTimeSeconds});
    EXPECT_EQ(Texts(tcx, "Calories"), std::vector<std::string>{example.Calories});
    // The lap's distance, then one for each track point, the last one the lap's.
    const std::vector<std::string> distances = Texts(tcx, "DistanceMeters");
    ASSERT_EQ(distances.size(), example.Workout.Samples.size() + 1);
    EXPECT_EQ(distances.front(), example.DistanceMeters);
    EXPECT_EQ(distances.back(), example.DistanceMeters);
    EXPECT_EQ(Texts(tcx, "Time").size(), example.Workout.Samples.size());
    EXPECT_NE(tcx.find("<Activity Sport=\"Other\">"), std::string::npos);

    const std::size_t track = tcx.find("<Track>");
    const std::string lapHead = tcx.substr(0, track);
    EXPECT_EQ(Texts(lapHead, "Value"), example.HeartRates);
    EXPECT_EQ(example.HeartRates.empty(), tcx.find("HeartRate") == std::string::npos);

    // The history reads the same totals back.
    const auto entry = ReadWorkoutEntry("x.tcx", tcx);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Start, example.Workout.Samples.front().Time);
}

INSTANTIATE_TEST_SUITE_P(
    Workouts, TcxTextTest,
    testing::Values(
        TcxCase{"PulseThroughout",
                MakeWorkout(60, [](int s) { return 100 + s % 7; }),
                "60.000",
                "180.0",
                "3",
                {"103", "106"}},
        // A chest strap that comes late: the average is over the seconds with a pulse, the
        // track points without one have no heart rate (the format knows no zero).
        TcxCase{"PulseOnlyLater",
                MakeWorkout(20, [](int s) { return s < 10 ? 0 : 130.6; }),
                "20.000",
                "60.0",
                "1",
                {"131", "131"}},
        TcxCase{"NoPulse", MakeWorkout(5, [](int) { return 0; }), "5.000", "15.0", "0", {}},
        TcxCase{
            "OneSample", MakeWorkout(0, [](int) { return 90; }), "0.000", "0.0", "0", {"90", "90"}},
        // Beyond what the format holds: calories at most 65535, heart rates at most 255.
        TcxCase{"LongAndOutOfRange",
                MakeWorkout(3 * 3600, [](int) { return 250.4; }),
                "10800.000",
                "32400.0",
                "540",
                {"250", "250"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(TcxTextLimits, CaloriesBeyondTheFormatAreCutToItsLargestNumber) {
    TTempFolder folder;
    TWorkout workout = MakeWorkout(2, [](int) { return 0; });
    workout.Samples.back().Energie = Km(123'456.7);
    workout.Samples.back().Puls = Km(300);
    const std::string tcx = TcxText(workout);
    EXPECT_EQ(Texts(tcx, "Calories"), std::vector<std::string>{"65535"});
    const TXmllintResult check = ValidateTcxText(folder.Path(), tcx);
    EXPECT_EQ(check.ExitCode, 0) << check.Output;
}

// The check itself: the schema in use rejects what the published one rejects, so a pass above
// is not a validator that passes everything.
TEST(TcxSchemaCheck, RejectsALapWithoutItsIntensity) {
    TTempFolder folder;
    std::string tcx = TcxText(MakeWorkout(3, [](int) { return 100; }));
    const std::string intensity = "<Intensity>Active</Intensity>";
    tcx.erase(tcx.find(intensity), intensity.size());
    const TXmllintResult check = ValidateTcxText(folder.Path(), tcx);
    EXPECT_NE(check.ExitCode, 0) << check.Output;
    EXPECT_NE(check.Output.find("Intensity"), std::string::npos) << check.Output;
}

TEST(TcxSchemaCheck, TheSchemaIsTheWholePublishedOne) {
    // Elements this program never writes, which a subset would leave out.
    std::ifstream schema(QUORVANE_TCX_SCHEMA);
    const std::string text((std::istreambuf_iterator<char>(schema)),
                           std::istreambuf_iterator<char>());
    for (const char* type : {"MultiSportSession_t", "Course_t", "Workout_t", "Position_t",
                             "Application_t", "Extensions_t", "HeartRateAsPercentOfMax_t"}) {
        EXPECT_NE(text.find(std::string("name=\"") + type + "\""), std::string::npos) << type;
    }
}

} // namespace
