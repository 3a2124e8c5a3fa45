// The whole way from the cross-trainer to the tablet without hardware: the board's firmware on
// a simulated ATmega328P at the speed of a real one, its serial line on a pseudo-terminal,
// `quorvane --serial` on that terminal, and the training data as the dashboard fetches it.
// Skipped in a build without the window, which has no program.

#include "BoardRun.h"
#include "TChildProcess.h"
#include "TTemporaryFolder.h"
#include "TTrainingDataClient.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TAnswer = std::map<std::string, std::string>;

// The value of `key`, empty when the answer lacks it.
std::string Value(const TAnswer& answer, const std::string& key) {
    const auto found = answer.find(key);
    return found == answer.end() ? std::string() : found->second;
}

#ifdef QUORVANE_PROGRAM
const std::string Program = QUORVANE_PROGRAM;
#else
const std::string Program;
#endif

// Plain "." as the decimal separator (speed keeps its comma whatever the locale), and no display.
const std::vector<std::string> ProgramEnvironment = {"LC_ALL=C", "QT_QPA_PLATFORM=offscreen"};

// Asks for the training data until an answer satisfies `wanted`, for up to `wait`; the answers
// that came are kept for the failure message.
class TAnswerWatch {
public:
    explicit TAnswerWatch(std::uint16_t port) : FClient(port) {}

    std::optional<TAnswer> Until(const std::function<bool(const TAnswer&)>& wanted,
                                 std::chrono::seconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            // Each fetch waits on the server; at one a second the dashboard asks less often.
            if (std::optional<TAnswer> answer = FClient.Fetch(5s)) {
                FLast = Describe(*answer);
                if (wanted(*answer)) {
                    return answer;
                }
            }
            PauseBetweenRequests();
        }
        return std::nullopt;
    }

    const std::string& Last() const { return FLast; }

private:
    static std::string Describe(const TAnswer& answer) {
        std::string text;
        for (const auto& [key, value] : answer) {
            text += key + ";" + value + " | ";
        }
        return text;
    }

    // The pace of asking, as a dashboard asks again and again; what the test waits for is the
    // answer's content, up to its deadline.
    static void PauseBetweenRequests() { std::this_thread::sleep_for(150ms); }

    TTrainingDataClient FClient;
    std::string FLast;
};

TEST(TProgramSerialTest, TheProgramServesTheBoardsWorkoutAndNoticesItsReset) {
    if (Program.empty()) {
        GTEST_SKIP() << "the program is not built (QUORVANE_BUILD_GUI=OFF)";
    }
    TTemporaryFolder folder;
    const std::string link = folder.Path() / "board";
    // Steady (10.8 km/h, 75/min), faster (21.6 km/h, 100/min), stopped with the heart going on,
    // held in reset for 8 s (longer than the 3 s after which the program calls a device silent),
    // then steady again. The board starts when the program opens the port, as an Uno does.
    std::vector<std::string> boardCommand = BoardSimCommand(link);
    for (const char* step :
         {"--real-time", "--phase", "1,0,0", "--phase", "16,1000,800", "--phase", "12,500,600",
          "--phase", "10,0,600", "--reset", "8", "--phase", "2,0,0", "--phase", "20,1000,800"}) {
        boardCommand.emplace_back(step);
    }
    TChildProcess board(boardCommand);
    ASSERT_TRUE(board.ReadLine(60s).has_value()) << "the simulated board did not start";

    const std::uint16_t port = TTrainingDataClient::FreePort();
    ASSERT_NE(port, 0);
    // Its workouts in the test's folder, not in the home folder's.
    TChildProcess program({Program, "--serial", link, "--workouts", folder.Path() / "workouts",
                           "--bind", "localhost", "--port", std::to_string(port), "--start"},
                          ProgramEnvironment);
    TAnswerWatch watch(port);

    const auto steady = watch.Until(
        [](const TAnswer& a) {
            return Value(a, "Stz2F").empty() && Value(a, "Tempo") == "10,8" &&
                   Value(a, "Puls") == "75";
        },
        90s);
    ASSERT_TRUE(steady) << "never steady; last answer: " << watch.Last();
    EXPECT_NE(Value(*steady, "Strecke"), "0.00");

    const auto faster = watch.Until(
        [](const TAnswer& a) { return Value(a, "Tempo") == "21,6" && Value(a, "Puls") == "100"; },
        40s);
    ASSERT_TRUE(faster) << "never faster; last answer: " << watch.Last();

    // 16 turns and 24 of 3 m; moving from the second turn at 2 s to 3 s after the last at
    // 28.5 s.
    const auto paused =
        watch.Until([](const TAnswer& a) { return Value(a, "Stz2S") == "Pause"; }, 40s);
    ASSERT_TRUE(paused) << "never paused; last answer: " << watch.Last();
    EXPECT_EQ(Value(*paused, "Tempo"), "0,0");
    EXPECT_EQ(Value(*paused, "Strecke"), "0.12");
    EXPECT_EQ(Value(*paused, "Trainingzeit"), "00:00:29");
    EXPECT_EQ(Value(*paused, "Puls"), "100");

    // Held in reset, the board is silent: the program keeps the values and says so.
    const auto silent = watch.Until(
        [](const TAnswer& a) { return Value(a, "Stz2F") == "Keine Daten vom Gerät"; }, 40s);
    ASSERT_TRUE(silent) << "the reset went unnoticed; last answer: " << watch.Last();
    EXPECT_EQ(Value(*silent, "Strecke"), "0.12");

    // Started again, the board counts from zero.
    const auto restarted = watch.Until(
        [](const TAnswer& a) {
            return Value(a, "Stz2F").empty() && Value(a, "Trainingzeit") == "00:00:00" &&
                   Value(a, "Strecke") == "0.00";
        },
        40s);
    ASSERT_TRUE(restarted) << "no fresh start after the reset; last answer: " << watch.Last();
    const auto again = watch.Until(
        [](const TAnswer& a) {
            return Value(a, "Stz2F").empty() && Value(a, "Tempo") == "10,8" &&
                   Value(a, "Strecke") != "0.00";
        },
        40s);
    ASSERT_TRUE(again) << "not moving again after the reset; last answer: " << watch.Last();
    EXPECT_EQ(board.Stop(), 0) << "quorvane_board_sim";
}

} // namespace
