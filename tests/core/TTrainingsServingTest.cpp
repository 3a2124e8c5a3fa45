// The recorded workouts served under /Trainings/ by the program's core, on a real server on
// loopback, and the same paths as before without a device.
#include "app/core/TProgramCore.h"
#include "http/fixtures/TRawConnection.h"
#include "http/fixtures/TTempFolder.h"
#include "workout/TTcxText.h"
#include "workout/TWorkoutFileName.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The list must give this moment back as its start text, 2026-12-17T17:05:12.000Z.
const TUtcMoment WorkoutStart =
    std::chrono::sys_days{std::chrono::year{2026} / 12 / 17} + 17h + 5min + 12s;

TWorkout TwoMinutes() {
    TWorkout workout;
    // Both ends are included: 121 samples span 120 seconds. The last one holds a raw distance of
    // 3000, or 0.3, listed as 300.0 meters, and a raw energy of 120,000, listed as 12 kcal; the
    // raw pulse of 1,300,000 is 130.
    for (int second = 0; second <= 120; ++second) {
        TWorkoutSample sample;
        sample.Time = WorkoutStart + std::chrono::seconds(second);
        sample.TrainingMs = second * 1000;
        sample.Strecke = TCurrency{25LL * second};
        sample.Energie = TCurrency{1'000LL * second};
        sample.Puls = TCurrency{1'300'000};
        workout.Samples.push_back(sample);
    }
    return workout;
}

// Keeps the document root and the workout folder apart, and puts a liste.json into the root as
// well, so an answer shows whether the recording or the plain file service gave it. The workout
// folder is filled before a core starts, so the recording finds the files when it reads the
// folder.
class TTrainingsServingTest : public ::testing::Test {
protected:
    TTrainingsServingTest() : FName(WorkoutFileStem(WorkoutStart) + ".tcx") {
        FPage.WriteFile("Trainings/liste.json", "a file of the document root");
        // The text is kept because the download is compared with it byte for byte.
        FTcx = TcxText(TwoMinutes());
        FWorkouts.WriteFile(FName, FTcx);
        // Names the program gives, but no workout of its: never served.
        FWorkouts.WriteFile("2026-01-01_00-00-00.tcx", "<TrainingCenterDatabase/>");
        FWorkouts.WriteFile("2026-01-01_00-00-01.journal", "");
    }

    // A core that reads a device (one that is not there: no record ever comes) or simulates.
    std::unique_ptr<TProgramCore> StartCore(bool withDevice) {
        TCoreServices services;
        services.ProgramFolder = FPage.Path() + "/";
        services.Clock = [] { return EncodeDateTime({2025, 2, 3, 14, 7, 30, 0}); };
        if (withDevice) {
            // Naming a device is what switches the recording on; without this line the core would
            // simulate.
            services.SerialDevice = FPage.Path() + "/no-device";
        }
        services.WorkoutFolder = FWorkouts.Path();
        const std::thread::id uiThread = std::this_thread::get_id();
        // The drain callback does nothing, so log entries from workers stay out of the event log
        // until a test applies them.
        auto core = std::make_unique<TProgramCore>(
            services, [] {}, [uiThread] { return std::this_thread::get_id() == uiThread; });
        // The source is chosen before the server starts, so the first request already meets a core
        // that has one.
        core->ChooseTrainingSource();
        core->StartServer("127.0.0.1", "");
        return core;
    }

    static std::string Get(const TProgramCore& core, const std::string& path) {
        return Exchange(core.TcpServer().BoundPort(), "GET " + path + " HTTP/1.1\r\n\r\n");
    }

    // The list once the recording has read the folder.
    static std::string ListedOnce(const TProgramCore& core, const std::string& name) {
        // The folder is not necessarily read when the server starts answering, so the list is
        // asked for repeatedly, for up to 30 seconds. At the deadline the last answer is returned
        // as it is, and the caller's comparison then shows what was wrong with it.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        std::string answer;
        do {
            answer = Get(core, "/Trainings/liste.json");
            if (answer.find(name) != std::string::npos) {
                break;
            }
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return answer;
    }

    TTempFolder FPage;
    TTempFolder FWorkouts;
    const std::string FName;
    std::string FTcx;
};

TEST_F(TTrainingsServingTest, TheListAndTheFilesTheProgramWroteAreServed) {
    auto core = StartCore(true);
    // The two decoys in the folder must be missing from the list, and no workout is in progress.
    // Waiting here also ensures that the download below does not come before the folder has been
    // read.
    EXPECT_EQ(ListedOnce(*core, FName),
              "HTTP/1.1 200 OK\r\n"
              "Content-Type: application/json; charset=utf-8\r\n"
              "Cache-Control: no-store\r\n"
              "\r\n"
              R"({"current":null,"workouts":[{"name":")" +
                  FName +
                  R"(","start":"2026-12-17T17:05:12.000Z","seconds":120.000,"meters":300.0,)"
                  R"("kcal":12,"pulse":130}]})");
    EXPECT_EQ(Get(*core, "/Trainings/" + FName), "HTTP/1.1 200 OK\r\n"
                                                 "Content-Type: application/xml; charset=utf-8\r\n"
                                                 "Content-Disposition: attachment; filename=\"" +
                                                     FName +
                                                     "\"\r\n"
                                                     "\r\n" +
                                                     FTcx);
}

TEST_F(TTrainingsServingTest, EveryOtherPathBelowThePrefixIsNotFound) {
    auto core = StartCore(true);
    // Without this wait the paths could be answered with 404 merely because the folder had not
    // been read yet, and the checks would prove nothing.
    ListedOnce(*core, FName);
    // Takes off the four characters of ".tcx", so that other spellings of the ending can be put
    // on.
    const std::string stem = FName.substr(0, FName.size() - 4);
    // The name has to match character for character: case counts, "%2e" is not turned into a dot,
    // a query is not cut off, and "." or ".." segments are not resolved, even where they would
    // lead back to the real workout.
    for (const std::string& path : std::vector<std::string>{
             "/Trainings/",
             "/Trainings/2026-01-01_00-00-00.tcx",     // not the program's workout
             "/Trainings/2026-01-01_00-00-01.journal", // the workout in progress is no file
             "/Trainings/" + stem + ".TCX",
             "/Trainings/" + stem + "%2etcx",
             "/Trainings/./" + FName,
             "/Trainings//" + FName,
             "/Trainings/sub/" + FName,
             "/Trainings/" + FName + "/",
             "/Trainings/" + FName + "?x=1",
             "/Trainings/../Trainings/" + FName,
             "/Trainings/../a.txt",
             "/Trainings/%2e%2e/a.txt",
             "/Trainings/liste.json/",
             "/Trainings/LISTE.JSON",
         }) {
        EXPECT_EQ(Get(*core, path), "HTTP/1.1 404 Not Found\r\n\r\n") << path;
    }
    // The not-found lines come from workers and are only in the log after this call; the last one
    // belongs to the last path of the table.
    core->ApplyHandedOverLogEntries();
    const auto& lines = core->EventLog().Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().Text.find("Datei nicht gefunden: /Trainings/LISTE.JSON"),
              std::string::npos);
    EXPECT_EQ(lines.back().Severity, 255);
    // Outside the prefix everything is as before, and a path that holds ".mc" is training data
    // wherever it points.
    EXPECT_EQ(Get(*core, "/Trainings"), "");
    // Only the presence of a training line is checked, since the values do not matter here.
    EXPECT_NE(Get(*core, "/Trainings/daten.mc").find("Strecke;"), std::string::npos);
}

// Simulated values are no workout: no recording, no folder, and the paths are the document
// root's as before.
TEST_F(TTrainingsServingTest, WithoutADeviceNothingIsRecordedOrServed) {
    // A folder that does not exist yet, so that creating it would leave a trace even if nothing
    // were written into it.
    const std::string folder = FWorkouts.Path() + "/not-made";
    std::unique_ptr<TProgramCore> core;
    {
        // No SerialDevice is set, while WorkoutFolder is: the folder alone must not start a
        // recording. The block ends the life of the services before the first request, so the core
        // has to manage without this object.
        TCoreServices services;
        services.ProgramFolder = FPage.Path() + "/";
        services.Clock = [] { return EncodeDateTime({2025, 2, 3, 14, 7, 30, 0}); };
        services.WorkoutFolder = folder;
        const std::thread::id uiThread = std::this_thread::get_id();
        core = std::make_unique<TProgramCore>(
            services, [] {}, [uiThread] { return std::this_thread::get_id() == uiThread; });
        core->ChooseTrainingSource();
        core->StartServer("127.0.0.1", "");
    }
    // The same path that lists the workouts when there is a device now yields the plain file,
    // without the JSON headers.
    EXPECT_EQ(Get(*core, "/Trainings/liste.json"),
              "HTTP/1.1 200 OK\r\n\r\na file of the document root");
    // The workout exists in FWorkouts, but this core was given another folder and the document
    // root has no such file, so the answer is empty rather than a 404.
    EXPECT_EQ(Get(*core, "/Trainings/" + FName), "");
    // The core goes first, so that a folder made as late as its shutdown would be noticed too.
    core.reset();
    EXPECT_FALSE(std::filesystem::exists(folder));
}

} // namespace
