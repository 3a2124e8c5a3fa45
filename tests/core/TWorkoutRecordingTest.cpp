// The recording's thread between a device that is told its records and a folder of real files.
#include "app/core/TWorkoutRecording.h"

#include "http/fixtures/TTempFolder.h"
#include "workout/TWorkoutFileName.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Far from zero and unrelated to WallStart: the expected start times come from the wall clock
// alone, while durations follow from the steps of this one.
const TMonotonicMoment Begin = TMonotonicMoment{} + 7000h;
const TUtcMoment WallStart =
    std::chrono::sys_days{std::chrono::year{2026} / 12 / 17} + 17h + 5min + 12s;

// A device the test hands records to, on a monotonic clock the test steps. It counts how often
// the recording has looked, so that the test knows a record has been seen.
class TToldDevice {
public:
    // Clock, values and record time change under one lock, so a snapshot never pairs new values
    // with an old time. Values are scaled by 10,000: 0.012 km becomes 120.
    void Send(double km, double kcal, int puls) {
        const std::lock_guard lock(FLock);
        FNow += 1s;
        FSnapshot.Values.Strecke = TCurrency{static_cast<std::int64_t>(km * 10'000)};
        FSnapshot.Values.Energie = TCurrency{static_cast<std::int64_t>(kcal * 10'000)};
        FSnapshot.Values.Puls = TCurrency{puls * 10'000LL};
        FSnapshot.Values.Tempo = TCurrency{100'000};
        FSnapshot.LastRecordAt = FNow;
    }
    TDeviceSnapshot Snapshot() {
        const std::lock_guard lock(FLock);
        ++FLooks;
        return FSnapshot;
    }
    TMonotonicMoment Now() {
        const std::lock_guard lock(FLock);
        return FNow;
    }
    // Waits until the recording has looked twice more: once it has surely taken what was sent.
    bool Seen() {
        // Read without holding FLock, which Looks() takes itself: std::mutex is not recursive, and
        // the recording needs the lock between two polls in order to look.
        const int looks = Looks();
        // Real time, because FNow stands still between two calls of Send(). A recording that stops
        // looking thus fails the test instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (Looks() < looks + 2) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

private:
    int Looks() {
        const std::lock_guard lock(FLock);
        return FLooks;
    }

    // Guards the three members below, which the test's thread and the recording's thread share.
    std::mutex FLock;
    TDeviceSnapshot FSnapshot;
    TMonotonicMoment FNow = Begin;
    int FLooks = 0;
};

class TWorkoutRecordingTest : public ::testing::Test {
protected:
    // The callbacks keep `this`, so the recording must end before the fixture does; a local in the
    // test body does. Every call uses the same folder, so a second recording finds the files of
    // the first.
    std::unique_ptr<TWorkoutRecording> Record() {
        return std::make_unique<TWorkoutRecording>(
            FFolder.Path(), [this] { return FDevice.Snapshot(); }, [this] { return FDevice.Now(); },
            [] { return WallStart; },
            [this](const std::string& text, int severity) {
                const std::lock_guard lock(FLogLock);
                FLog.push_back(std::to_string(severity) + " " + text);
            });
    }
    std::vector<std::string> Log() {
        // A copy, because the recording may append from its own thread while the test compares.
        const std::lock_guard lock(FLogLock);
        return FLog;
    }

    TTempFolder FFolder;
    TToldDevice FDevice;
    std::mutex FLogLock;
    std::vector<std::string> FLog;
};

TEST_F(TWorkoutRecordingTest, AWorkoutIsShownWhileItRunsAndListedOnceWritten) {
    auto recording = Record();
    ASSERT_TRUE(FDevice.Seen());
    EXPECT_EQ(recording->ListJson(), R"({"current":null,"workouts":[]})");
    FDevice.Send(0, 0, 0);
    ASSERT_TRUE(FDevice.Seen());
    for (int second = 1; second <= 4; ++second) {
        FDevice.Send(0.003 * second, 0.25 * second, 120);
        // The device holds only its latest record. Without this wait the next Send() could
        // overwrite one that the recording had not looked at yet.
        ASSERT_TRUE(FDevice.Seen());
    }
    // Four moving records one second apart span 3 seconds, but the distance is the full 0.003 * 4
    // km = 12 m, and the energy 0.25 * 4 = 1 kcal.
    EXPECT_EQ(recording->ListJson(),
              R"({"current":{"start":"2026-12-17T17:05:12.000Z","seconds":3.000,"meters":12.0,)"
              R"("kcal":1,"pulse":120},"workouts":[]})");
    EXPECT_TRUE(Log().empty());

    // The window closes.
    recording.reset();
    const std::string name = WorkoutFileStem(WallStart) + ".tcx";
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FFolder.Path())) {
        names.insert(entry.path().filename().string());
    }
    // Comparing the whole set also catches any second file left beside the workout.
    EXPECT_EQ(names, std::set<std::string>{name});
    EXPECT_EQ(Log(), std::vector<std::string>{"0 Training gespeichert: " + name});

    // The next start lists it, read from its file; nothing in progress.
    recording = Record();
    ASSERT_TRUE(FDevice.Seen());
    EXPECT_TRUE(recording->Lists(name));
    EXPECT_FALSE(recording->Lists(WorkoutFileStem(WallStart + 1s) + ".tcx"));
    // The device still returns its last snapshot with 12 m, yet that old record must not begin a
    // new workout: "current" stays null.
    EXPECT_EQ(recording->ListJson(),
              R"({"current":null,"workouts":[{"name":")" + name +
                  R"(","start":"2026-12-17T17:05:12.000Z","seconds":3.000,"meters":12.0,)"
                  R"("kcal":1,"pulse":120}]})");
}

TEST_F(TWorkoutRecordingTest, AFolderThatCannotBeMadeIsARedLineAndTheWorkoutWaits) {
    // A file where the folder's parent should be.
    const std::filesystem::path blocked = FFolder.WriteFile("blocked", "x");
    auto recording = std::make_unique<TWorkoutRecording>(
        blocked / "workouts", [this] { return FDevice.Snapshot(); },
        [this] { return FDevice.Now(); }, [] { return WallStart; },
        [this](const std::string& text, int severity) {
            const std::lock_guard lock(FLogLock);
            FLog.push_back(std::to_string(severity) + " " + text);
        });
    ASSERT_TRUE(FDevice.Seen());
    const std::vector<std::string> log = Log();
    // Exactly one line after at least two looks, so the failure is not logged again at each look.
    // The assertion also guards log[0].
    ASSERT_EQ(log.size(), 1u);
    // Only the beginning is compared, as rfind at position 0 is a prefix test; the reason after it
    // is left open.
    EXPECT_EQ(log[0].rfind("255 Training nicht gespeichert: ", 0), 0u) << log[0];
    EXPECT_EQ(recording->ListJson(), R"({"current":null,"workouts":[]})");
}

} // namespace
