// A full disk and a folder without rights, for real: in a child process with a small tmpfs in a
// mount namespace of its own, and as the user nobody. Both need root, as CI and `make test` have;
// elsewhere they are skipped and say why.
#include "TChildRun.h"
#include "TKeeperDevice.h"
#include "support/TTempFolder.h"
#include "workout/TTcxText.h"
#include "workout/TWorkoutFileName.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

std::string Read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// Collects what differs from what was expected.
struct TProblems {
    std::string Text;
    void Expect(bool holds, const std::string& what) {
        if (!holds) {
            Text += what + "\n";
        }
    }
};

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += "[" + line + "]";
    }
    return text;
}

// Trains while writing fails, then once it works again: the workout is written whole, and the
// failure was told once, as `reason`.
std::string TrainThroughTrouble(const std::filesystem::path& workouts, const std::string& reason,
                                const std::function<void()>& makeTrouble,
                                const std::function<void()>& endTrouble) {
    TProblems problems;
    TSteppedClock clock;
    TWorkoutKeeper keeper(workouts, clock.UtcClock());
    TKeeperDevice device(keeper, clock);
    device.Tell(keeper.Start(clock.Now()));
    problems.Expect(device.Failures.empty(), "at start: " + Joined(device.Failures));
    makeTrouble();
    device.Train(250ms, 0);
    device.Train(2min, 0.004);
    const TWorkout whole = *keeper.InProgress();
    device.Tell(keeper.Close(clock.Now()));
    problems.Expect(device.Failures ==
                        std::vector<std::string>{"Training nicht gespeichert: " + reason},
                    "told: " + Joined(device.Failures));
    problems.Expect(device.Written.empty(), "written while failing: " + Joined(device.Written));

    endTrouble();
    device.Silent(TWorkoutJournal::RetryInterval + 1s);
    problems.Expect(device.Written.size() == 1, "written: " + Joined(device.Written));
    if (device.Written.size() == 1) {
        problems.Expect(Read(workouts / device.Written[0]) == TcxText(whole),
                        "the TCX file does not hold the whole workout");
        problems.Expect(TTempFolder::NamesIn(workouts) == std::set<std::string>{device.Written[0]},
                        "files left beside it");
    }
    problems.Expect(device.Failures.size() == 1, "told more: " + Joined(device.Failures));
    return problems.Text;
}

// What the journal of the workout that the trouble meets says: it is the first to fail.
std::string JournalReason(const std::filesystem::path& workouts, const std::string& reason) {
    // The workout begins with the first growing record, half a second in.
    const std::string stem = WorkoutFileStem(TSteppedClock::WallStart + 500ms);
    return "„" + (workouts / (stem + ".journal")).string() +
           "“ lässt sich nicht schreiben: " + reason;
}

TEST(WorkoutTrouble, AFullDiskLosesNothingOnceThereIsSpaceAgain) {
    TTempFolder folder;
    const std::filesystem::path disk = folder.Path() / "disk";
    std::filesystem::create_directory(disk);
    const TChildResult result = RunInChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            throw TChildSkip{"no mount namespace of its own here (it needs root): the full "
                             "disk is not tried"};
        }
        if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
            throw TChildSkip{"no tmpfs may be mounted here: the full disk is not tried"};
        }
        const std::filesystem::path workouts = disk / "workouts";
        const std::filesystem::path filler = disk / "filler";
        return TrainThroughTrouble(
            workouts, JournalReason(workouts, "der Datenträger ist voll"),
            [&] {
                const std::string block(4096, 'x');
                std::ofstream file(filler, std::ios::binary);
                while (file.write(block.data(), static_cast<std::streamsize>(block.size())) &&
                       file.flush()) {
                }
            },
            [&] { std::filesystem::remove(filler); });
    });
    if (result.Skipped) {
        GTEST_SKIP() << result.Problem;
    }
    EXPECT_EQ(result.Problem, "");
}

TEST(WorkoutTrouble, AFolderWithoutRightsLosesNothingOnceTheyAreGiven) {
    TTempFolder folder;
    const std::filesystem::path workouts = folder.Path() / "workouts";
    constexpr uid_t Nobody = 65534;
    const TChildResult result = RunInChild([&]() -> std::string {
        if (::geteuid() != 0) {
            throw TChildSkip{"not root: the folder without rights is not tried as nobody"};
        }
        // The folder is root's, and nobody may pass through the ones above it.
        ::chmod(folder.Path().c_str(), 0755);
        return TrainThroughTrouble(
            workouts, JournalReason(workouts, "keine Schreibrechte"),
            [&] {
                if (::setegid(Nobody) != 0 || ::seteuid(Nobody) != 0) {
                    throw std::runtime_error("cannot become nobody");
                }
            },
            [&] {
                if (::seteuid(0) != 0 || ::chown(workouts.c_str(), Nobody, Nobody) != 0 ||
                    ::seteuid(Nobody) != 0) {
                    throw std::runtime_error("cannot give nobody the folder");
                }
            });
    });
    if (result.Skipped) {
        GTEST_SKIP() << result.Problem;
    }
    EXPECT_EQ(result.Problem, "");
}

} // namespace
