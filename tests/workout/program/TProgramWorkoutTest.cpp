// The workouts as the real program records them from a device on a pseudo-terminal and serves
// them under /Trainings/: while it runs, after a kill -9, on a full disk (a small tmpfs in a
// mount namespace of its own) and in a folder it may not write (run as nobody). The last two need
// root and are skipped without it. Skipped in a build without the window, which has no program.

#include "firmware/board/TChildProcess.h"
#include "firmware/board/TTrainingDataClient.h"
#include "support/PseudoTerminal.h"
#include "support/TTempFolder.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

#ifdef QUORVANE_PROGRAM
const std::string Program = QUORVANE_PROGRAM;
#else
const std::string Program;
#endif

// Generous: the machine may be loaded by other builds.
constexpr auto Patience = 90s;

// The whole answer to a GET of `path`, up to the close; empty when none came.
std::string Get(std::uint16_t port, const std::string& path) {
    const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + path + " HTTP/1.1\r\n\r\n";
        if (::send(connection, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
            char chunk[4096];
            pollfd readable{connection, POLLIN, 0};
            while (::poll(&readable, 1, 10'000) == 1) {
                const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
                if (got <= 0) {
                    break;
                }
                answer.append(chunk, static_cast<std::size_t>(got));
            }
        }
    }
    ::close(connection);
    return answer;
}

// What /Trainings/liste.json says, as far as these tests look.
struct TListed {
    bool Answered = false;
    std::optional<double> CurrentSeconds;
    std::optional<double> CurrentMeters;
    std::vector<std::string> Names;
    std::vector<std::string> Meters; // of each name, as written
    std::string Text;
};

TListed List(std::uint16_t port) {
    TListed listed;
    listed.Text = Get(port, "/Trainings/liste.json");
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\n"
                             "Cache-Control: no-store\r\n\r\n";
    if (listed.Text.rfind(head, 0) != 0) {
        return listed;
    }
    listed.Answered = true;
    std::smatch match;
    const std::string body = listed.Text.substr(head.size());
    if (std::regex_search(body, match,
                          std::regex(R"(^\{"current":\{"start":"[^"]+","seconds":([0-9.]+),)"
                                     R"("meters":([0-9.]+),)"))) {
        listed.CurrentSeconds = std::stod(match[1]);
        listed.CurrentMeters = std::stod(match[2]);
    }
    const std::regex entry(
        R"re(\{"name":"([^"]+)","start":"[^"]+","seconds":[0-9.]+,"meters":([0-9.]+),)re");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), entry);
         it != std::sregex_iterator(); ++it) {
        listed.Names.push_back((*it)[1]);
        listed.Meters.push_back((*it)[2]);
    }
    return listed;
}

// Asks until the list satisfies `wanted`, up to Patience; the last list either way.
TListed ListUntil(std::uint16_t port, const std::function<bool(const TListed&)>& wanted) {
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    TListed listed;
    do {
        listed = List(port);
        if (wanted(listed)) {
            break;
        }
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return listed;
}

// Waits until `condition` holds, up to Patience.
bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// The cross-trainer's board in motion: a record five times a second, 5 m and 0.1 kcal further
// each, pulse 120, for as long as the object lives.
class TMovingDevice {
public:
    explicit TMovingDevice(const PseudoTerminal& terminal)
        : FThread([this, &terminal](std::stop_token stop) {
              for (long step = 1; !stop.stop_requested(); ++step) {
                  char record[160];
                  std::snprintf(record, sizeof record,
                                "Strecke;%ld.%03ld\r\nTempo;18.0\r\nEnergie;%ld.%ld\r\nPuls;120\r\n"
                                "\r\n",
                                step * 5 / 1000, step * 5 % 1000, step / 10, step % 10);
                  // A board's UART drops what nobody reads, it never waits.
                  terminal.WriteWhatFits(record);
                  std::this_thread::sleep_for(200ms);
              }
          }) {}

private:
    std::jthread FThread;
};

std::size_t LinesIn(const fs::path& file) {
    std::ifstream in(file);
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line);) {
        ++lines;
    }
    return lines;
}

// The journal in `folder`, if there is one.
std::optional<fs::path> JournalIn(const fs::path& folder) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".journal") {
            return entry.path();
        }
    }
    return std::nullopt;
}

class TProgramWorkoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Program.empty()) {
            GTEST_SKIP() << "the program is not built (QUORVANE_BUILD_GUI=OFF)";
        }
        FPort = TTrainingDataClient::FreePort();
        ASSERT_NE(FPort, 0);
    }

    // The program reading the terminal and keeping its workouts in `folder` (as the program
    // sees it), behind `prefix` (another user, another mount namespace).
    std::unique_ptr<TChildProcess> Start(const fs::path& folder,
                                         const std::vector<std::string>& prefix = {}) {
        std::vector<std::string> command = prefix;
        for (const std::string& argument :
             {Program, std::string("--serial"), FTerminal.SlaveName(), std::string("--workouts"),
              folder.string(), std::string("--bind"), std::string("localhost"),
              std::string("--port"), std::to_string(FPort), std::string("--start")}) {
            command.push_back(argument);
        }
        if (!prefix.empty()) {
            command[0] = prefix[0];
        }
        auto program = std::make_unique<TChildProcess>(
            command, std::vector<std::string>{"LC_ALL=C", "QT_QPA_PLATFORM=offscreen"});
        const TListed listed = ListUntil(FPort, [](const TListed& l) { return l.Answered; });
        EXPECT_TRUE(listed.Answered) << "the program never served the list: " << listed.Text;
        return program;
    }

    // Moves for a few seconds of training; returns the metres the list showed last.
    double Train() {
        TMovingDevice device(FTerminal);
        const TListed moving =
            ListUntil(FPort, [](const TListed& l) { return l.CurrentSeconds.value_or(0) >= 3; });
        EXPECT_GE(moving.CurrentSeconds.value_or(0), 3) << moving.Text;
        return moving.CurrentMeters.value_or(0);
    }

    // After the next start: the one workout listed, at least as far as `meters`.
    void ExpectRecovered(double meters) {
        const TListed listed = ListUntil(FPort, [](const TListed& l) { return !l.Names.empty(); });
        ASSERT_EQ(listed.Names.size(), 1u) << listed.Text;
        EXPECT_GE(std::stod(listed.Meters[0]), meters) << listed.Text;
        EXPECT_FALSE(listed.CurrentSeconds) << listed.Text;
        const std::string tcx = Get(FPort, "/Trainings/" + listed.Names[0]);
        EXPECT_EQ(tcx.rfind("HTTP/1.1 200 OK\r\nContent-Type: application/xml; charset=utf-8\r\n"
                            "Content-Disposition: attachment; filename=\"" +
                                listed.Names[0] + "\"\r\n\r\n<?xml",
                            0),
                  0u)
            << tcx.substr(0, 300);
        EXPECT_NE(tcx.find("<DistanceMeters>" + listed.Meters[0] + "</DistanceMeters>"),
                  std::string::npos);
    }

    PseudoTerminal FTerminal;
    TTempFolder FFolder;
    std::uint16_t FPort = 0;
};

TEST_F(TProgramWorkoutTest, AWorkoutIsServedWhileItRunsAndSurvivesAKill) {
    const fs::path folder = FFolder.Path() / "workouts";
    auto program = Start(folder);
    EXPECT_EQ(List(FPort).Text.substr(List(FPort).Text.find("\r\n\r\n") + 4),
              R"({"current":null,"workouts":[]})");
    EXPECT_TRUE(fs::is_directory(folder));

    const double meters = Train();
    EXPECT_GT(meters, 0);
    for (const std::string path : {"/Trainings/nichts.tcx", "/Trainings/../Crosstrainer/index.html",
                                   "/Trainings/liste.json.tcx", "/Trainings/"}) {
        EXPECT_EQ(Get(FPort, path), "HTTP/1.1 404 Not Found\r\n\r\n") << path;
    }
    const std::optional<fs::path> journal = JournalIn(folder);
    ASSERT_TRUE(journal);

    // In the middle of the workout.
    program->Kill();
    EXPECT_TRUE(fs::exists(*journal));
    program = Start(folder);
    ExpectRecovered(meters);
    EXPECT_FALSE(JournalIn(folder));
}

// A logout or a shutdown ends the program with SIGTERM: it closes as the window does, and the
// workout in progress is a file at once, not a journal left for the next start.
TEST_F(TProgramWorkoutTest, SigtermWritesTheWorkoutInProgress) {
    const fs::path folder = FFolder.Path() / "workouts";
    auto program = Start(folder);
    const double meters = Train();
    ASSERT_TRUE(JournalIn(folder));

    EXPECT_EQ(program->Stop(), 0);
    EXPECT_FALSE(JournalIn(folder));
    std::vector<fs::path> written;
    for (const auto& entry : fs::directory_iterator(folder)) {
        written.push_back(entry.path());
    }
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].extension(), ".tcx");
    program = Start(folder);
    ExpectRecovered(meters);
}

TEST_F(TProgramWorkoutTest, AFullDiskLosesNothingOnceThereIsSpaceAgain) {
    if (::geteuid() != 0 || !fs::exists("/usr/bin/unshare") || !fs::exists("/usr/bin/nsenter")) {
        GTEST_SKIP() << "not root, or no unshare and nsenter: no tmpfs of its own";
    }
    // The small disk lives as long as this process holds its mount namespace.
    const fs::path disk = FFolder.Path() / "disk";
    fs::create_directory(disk);
    TChildProcess holder({"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh", "-c",
                          "mount -t tmpfs -o size=256k quorvane-test \"$0\" && echo ready && "
                          "exec sleep 600",
                          disk.string()});
    if (holder.ReadLine(30s) != "ready") {
        GTEST_SKIP() << "no mount namespace with a tmpfs here";
    }
    const std::vector<std::string> inside = {
        "/usr/bin/nsenter", "--mount=/proc/" + std::to_string(holder.Pid()) + "/ns/mnt", "--"};
    // The disk as this test sees it from outside the namespace.
    const fs::path seen = "/proc/" + std::to_string(holder.Pid()) + "/root" + disk.string();
    const fs::path folder = disk / "workouts";

    auto program = Start(folder, inside);
    ASSERT_TRUE(WaitFor([&] { return fs::is_directory(seen / "workouts"); }));
    {
        std::ofstream filler(seen / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size()) && filler.flush()) {
        }
    }
    std::error_code error;
    const auto space = fs::space(seen, error);
    EXPECT_LT(space.available, 8192u);

    TMovingDevice device(FTerminal);
    const TListed moving =
        ListUntil(FPort, [](const TListed& l) { return l.CurrentSeconds.value_or(0) >= 3; });
    ASSERT_GE(moving.CurrentSeconds.value_or(0), 3) << moving.Text;
    // Nothing could be written.
    const std::optional<fs::path> full = JournalIn(seen / "workouts");
    EXPECT_TRUE(!full || LinesIn(*full) == 0);

    fs::remove(seen / "filler");
    // Tried again within seconds: every sample from the beginning, those of the full disk too.
    ASSERT_TRUE(WaitFor([&] {
        const std::optional<fs::path> journal = JournalIn(seen / "workouts");
        return journal && static_cast<double>(LinesIn(*journal)) >= *moving.CurrentSeconds + 1;
    }));
    const double meters = moving.CurrentMeters.value_or(0);
    program->Kill();
    program = Start(folder, inside);
    ExpectRecovered(meters);
}

TEST_F(TProgramWorkoutTest, AFolderWithoutRightsLosesNothingOnceTheyAreGiven) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr || !fs::exists("/usr/bin/setpriv")) {
        GTEST_SKIP() << "not root: the program cannot be run as nobody";
    }
    // nobody may pass through to the folder and use the terminal, but not write the folder.
    const fs::path folder = FFolder.Path() / "workouts";
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(FFolder.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(FTerminal.SlaveName().c_str(), 0666), 0);
    const std::vector<std::string> asNobody = {"/usr/bin/setpriv", "--reuid=nobody",
                                               "--regid=" + std::to_string(nobody->pw_gid),
                                               "--clear-groups", "--"};

    auto program = Start(folder, asNobody);
    const double meters = Train();
    EXPECT_FALSE(JournalIn(folder));
    TMovingDevice device(FTerminal);

    ASSERT_EQ(::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    double shown = 0;
    ASSERT_TRUE(WaitFor([&] {
        const std::optional<fs::path> journal = JournalIn(folder);
        const TListed listed = List(FPort);
        shown = listed.CurrentMeters.value_or(0);
        return journal &&
               static_cast<double>(LinesIn(*journal)) >= listed.CurrentSeconds.value_or(1e9) + 1;
    }));
    EXPECT_GE(shown, meters);
    program->Kill();
    program = Start(folder, asNobody);
    ExpectRecovered(shown);
}

} // namespace
