// The program's core recording from a device on a pseudo-terminal onto a full disk (a small tmpfs
// in a mount namespace of its own): the red line in the event log, the server going on, and
// nothing lost once there is space again and the window closes. Needs root; skipped without.
#include "app/core/TProgramCore.h"
#include "http/fixtures/TRawConnection.h"
#include "http/fixtures/TTempFolder.h"
#include "support/PseudoTerminal.h"
#include "workout/TChildRun.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The log lines of `severity` that hold `text`, once what other threads handed over is applied.
int LinesWith(TProgramCore& core, const std::string& text, int severity) {
    core.ApplyHandedOverLogEntries();
    int found = 0;
    for (const TLogLine& line : core.EventLog().Lines()) {
        found += line.Severity == severity && line.Text.find(text) != std::string::npos ? 1 : 0;
    }
    return found;
}

std::string Body(const std::string& answer) {
    const std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

std::string TrainOnAFullDisk(const fs::path& disk, const fs::path& page) {
    const fs::path workouts = disk / "workouts";
    const fs::path filler = disk / "filler";
    PseudoTerminal terminal;
    TCoreServices services;
    services.ProgramFolder = page.string() + "/";
    services.Clock = [] { return EncodeDateTime({2025, 2, 3, 14, 7, 30, 0}); };
    services.SerialDevice = terminal.SlaveName();
    services.WorkoutFolder = workouts;
    const std::thread::id uiThread = std::this_thread::get_id();
    auto core = std::make_unique<TProgramCore>(
        services, [] {}, [uiThread] { return std::this_thread::get_id() == uiThread; });
    core->ChooseTrainingSource();
    core->UseBaudRate(115200);
    core->StartServer("127.0.0.1", "");
    if (!WaitFor([&] { return fs::is_directory(workouts); })) {
        return "the folder was not made";
    }
    {
        const std::string block(4096, 'x');
        std::ofstream file(filler, std::ios::binary);
        while (file.write(block.data(), static_cast<std::streamsize>(block.size())) &&
               file.flush()) {
        }
    }

    const std::string red = "Training nicht gespeichert: „" + workouts.string();
    long step = 0;
    const auto send = [&] {
        ++step;
        terminal.WriteWhatFits("Strecke;" + std::to_string(step * 5 / 1000) + "." +
                               std::to_string(1000 + step * 5 % 1000).substr(1) +
                               "\nTempo;18.0\nEnergie;1.5\nPuls;120\n\n");
    };
    const std::string list = "GET /Trainings/liste.json HTTP/1.1\r\n\r\n";
    const std::uint16_t port = core->TcpServer().BoundPort();
    if (!WaitFor([&] {
            send();
            return LinesWith(*core, red, 255) == 1 &&
                   Body(Exchange(port, list)).find(R"("seconds":3.)") != std::string::npos;
        })) {
        return "no red line for the full disk, or the server did not show the workout";
    }
    if (LinesWith(*core, "der Datenträger ist voll", 255) != 1) {
        return "the red line does not say why";
    }

    fs::remove(filler);
    for (int i = 0; i < 10; ++i) {
        send();
        std::this_thread::sleep_for(200ms);
    }
    const std::string shown = Body(Exchange(port, list));
    // The window closes: the workout is written as a whole.
    core.reset();
    std::string tcx;
    for (const auto& entry : fs::directory_iterator(workouts)) {
        if (entry.path().extension() == ".journal") {
            return "the journal is left: " + entry.path().string();
        }
        if (entry.path().extension() == ".tcx") {
            std::ifstream in(entry.path());
            tcx.assign(std::istreambuf_iterator<char>(in), {});
        }
    }
    // Every sample from the first, those of the full disk among them.
    const std::size_t points = [&] {
        std::size_t count = 0;
        for (std::size_t at = 0; (at = tcx.find("<Trackpoint>", at)) != std::string::npos; ++at) {
            ++count;
        }
        return count;
    }();
    const std::size_t seconds = shown.find(R"("seconds":)");
    if (seconds == std::string::npos ||
        static_cast<double>(points) < std::stod(shown.substr(seconds + 10)) + 1) {
        return "the TCX file has " + std::to_string(points) + " track points; shown: " + shown;
    }
    return "";
}

TEST(WorkoutTroubleLog, AFullDiskIsARedLineAndLosesNothingOnceThereIsSpaceAgain) {
    TTempFolder folder;
    const fs::path disk = folder.MakeFolder("disk");
    const fs::path page = folder.MakeFolder("page");
    const TChildResult result = RunInChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
            throw TChildSkip{"no tmpfs in a mount namespace of its own here (it needs root)"};
        }
        return TrainOnAFullDisk(disk, page);
    });
    if (result.Skipped) {
        GTEST_SKIP() << result.Problem;
    }
    EXPECT_EQ(result.Problem, "");
}

} // namespace
