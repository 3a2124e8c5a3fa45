// The program's core without a window: what the window's buttons and tick drive, on a real
// server on loopback.
#include "app/core/TProgramCore.h"

#include "http/EConvertError.h"
#include "http/fixtures/TRawConnection.h"
#include "http/fixtures/TTempFolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Far from the clock's zero, so that a training time taken from the clock itself instead of from
// the difference since the reset would show up in the answer.
const TMonotonicMoment TrainingStart = TMonotonicMoment{} + 5000h;

// Gives each test two document folders whose a.txt differ, so the content of an answer tells which
// folder served it. The clocks are under the test's control: the date is fixed, and training time
// moves only when a test sets FTrained.
class TProgramCoreTest : public ::testing::Test {
protected:
    TProgramCoreTest() {
        FFolder.WriteFile("a.txt", "A");
        FOther.WriteFile("a.txt", "other A");
    }

    TCoreServices Services() {
        TCoreServices services;
        services.ProgramFolder = FFolder.Path() + "/";
        services.RegionalSettings = GermanRegionalSettings();
        // Its seconds end in 0: the answer has its seventh line.
        services.Clock = [] { return EncodeDateTime({2025, 2, 3, 14, 7, 30, 0}); };
        // Reads FTrained on each call, so a test moves the time after the core has been built. The
        // fixture has to outlive the core, which it does because the tests hold their core in a
        // local variable.
        services.TrainingClock = [this] {
            return TrainingStart + std::chrono::milliseconds(FTrained.load());
        };
        return services;
    }

    std::unique_ptr<TProgramCore> MakeCore() {
        // The thread that builds the core counts as the UI thread. The first callback only counts
        // the requests to drain the log and drains nothing, so the workers' entries wait until a
        // test applies them.
        const std::thread::id uiThread = std::this_thread::get_id();
        return std::make_unique<TProgramCore>(
            Services(), [this] { ++FDrainsScheduled; },
            [uiThread] { return std::this_thread::get_id() == uiThread; });
    }

    // The log's texts without their time stamps, after applying what workers handed over.
    static std::vector<std::string> LogTexts(TProgramCore& core) {
        core.ApplyHandedOverLogEntries();
        std::vector<std::string> texts;
        for (const TLogLine& line : core.EventLog().Lines()) {
            // The stamp ends at the first double blank; what follows is the message.
            texts.push_back(line.Text.substr(line.Text.find("  ") + 2));
        }
        return texts;
    }

    static std::string Get(const TProgramCore& core, const std::string& path) {
        // The tests start with an empty port text, which lets the system choose one, so the real
        // port has to be asked for.
        return Exchange(core.TcpServer().BoundPort(), "GET " + path + " HTTP/1.1\r\n\r\n");
    }

    TTempFolder FFolder;
    TTempFolder FOther;
    // Atomic because the server's workers may read the time and schedule drains while the test
    // thread uses the same fields.
    std::atomic<long long> FTrained{0};
    std::atomic<int> FDrainsScheduled{0};
};

TEST_F(TProgramCoreTest, TrainingDataComesFromTheSourceWithTheTicksTaken) {
    auto core = MakeCore();
    core->ChooseTrainingSource();
    core->ResetTraining();
    core->StartServer("127.0.0.1", "");
    ASSERT_TRUE(core->TcpServer().Active());
    for (int tick = 0; tick < 6; ++tick) {
        core->Tick();
    }
    // 605,999 ms is one millisecond short of 10:06; the answer must still say 00:10:05, so the
    // time is cut and not rounded.
    FTrained = (10 * 60 + 5) * 1000 + 999;

    EXPECT_EQ(Get(*core, "/daten.mc"), "Trainingzeit;00:10:05\r\n"
                                       "Strecke;0,01\r\n"
                                       "Tempo;7,1\r\n"
                                       "Energie;0,0\r\n"
                                       "Puls;92\r\n"
                                       "Statuszeile1;03.02.2025 14:07:30\r\n"
                                       "Stz2S;Statusinformation\r\n"
                                       "\r\n");
    // Raw counts ten-thousandths. Six ticks of 18 give 108, that is 0.0108, shown as 0,01.
    EXPECT_EQ(core->TrainingValues().FStrecke.Raw, 6 * 18);
    // 108 * 33 is 3564; adding 5 before dividing by 10 rounds to the nearest, giving 356, or
    // 0.0356, shown as 0,0.
    EXPECT_EQ(core->TrainingValues().FEnergie.Raw, (6 * 18 * 33 + 5) / 10);
}

TEST_F(TProgramCoreTest, BeforeTheSourceIsChosenTrainingDataGetsNoAnswer) {
    auto core = MakeCore();
    core->StartServer("127.0.0.1", "");
    ASSERT_TRUE(core->TcpServer().Active());
    // No status line either: the exchange ends without a single byte.
    EXPECT_EQ(Get(*core, "/daten.mc"), "");
}

TEST_F(TProgramCoreTest, FilesComeFromTheDocumentRootWhichEveryStartSetsBack) {
    auto core = MakeCore();
    EXPECT_EQ(core->HtdocsPfad(), "");
    core->UseProgramFolder();
    EXPECT_EQ(core->HtdocsPfad(), FFolder.Path() + "/");
    core->StartServer("127.0.0.1", "");
    EXPECT_EQ(Get(*core, "/a.txt"), "HTTP/1.1 200 OK\r\n\r\nA");

    core->SetHtdocsPfad(FOther.Path() + "/");
    // The new root takes effect on the running server, without a restart.
    EXPECT_EQ(Get(*core, "/a.txt"), "HTTP/1.1 200 OK\r\n\r\nother A");

    // A start while running is a restart, in the program's folder again.
    core->StartServer("127.0.0.1", "");
    EXPECT_EQ(core->HtdocsPfad(), FFolder.Path() + "/");
    EXPECT_EQ(Get(*core, "/a.txt"), "HTTP/1.1 200 OK\r\n\r\nA");
    const std::vector<std::string> texts = LogTexts(*core);
    // Only the restart stops a running server; the first start has nothing to stop and logs no
    // such line.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Server angehalten"), 1) << texts.size();
}

TEST_F(TProgramCoreTest, StartAndStopAreLoggedAndWorkerLinesAreHandedOver) {
    auto core = MakeCore();
    core->StartServer("127.0.0.1", "");
    // Read while the server is running, because the log is compared with it after the stop.
    const std::uint16_t port = core->TcpServer().BoundPort();
    Get(*core, "/nirgends.txt");
    core->StopServer();
    EXPECT_FALSE(core->TcpServer().Active());
    EXPECT_GE(FDrainsScheduled.load(), 1);
    // The worker's two lines must stand before the stop message, although they reach the log by
    // way of the hand-over. LogTexts applies them first, which the index in the next check relies
    // on.
    EXPECT_EQ(
        LogTexts(*core),
        (std::vector<std::string>{
            "Server gestartet", "Port " + std::to_string(port) + " vom System gewählt",
            "Pfad: /nirgends.txt", "Datei nicht gefunden: /nirgends.txt", "Server angehalten"}));
    EXPECT_EQ(core->EventLog().Lines()[3].Severity, 255);
}

TEST_F(TProgramCoreTest, RefusedStartsLeaveTheServerStopped) {
    auto core = MakeCore();
    core->StartServer("127.0.0.1", "");
    const std::string takenPort = std::to_string(core->TcpServer().BoundPort());
    auto other = MakeCore();

    // The first core still listens on this port, so the second cannot bind it. That is reported as
    // a single log line naming the port, not as an exception.
    other->StartServer("127.0.0.1", takenPort);
    EXPECT_FALSE(other->TcpServer().Active());
    other->ApplyHandedOverLogEntries();
    ASSERT_EQ(other->EventLog().Lines().size(), 1u);
    EXPECT_EQ(other->EventLog().Lines().back().Severity, 255);
    EXPECT_NE(other->EventLog().Lines().back().Text.find(takenPort), std::string::npos);

    // A port text that is not a number throws instead of being logged, and the server stays
    // stopped here too.
    EXPECT_THROW(other->StartServer("127.0.0.1", "29017x"), EConvertError);
    EXPECT_FALSE(other->TcpServer().Active());
    EXPECT_EQ(other->HtdocsPfad(), FFolder.Path() + "/");
}

TEST_F(TProgramCoreTest, ClosingWhileServingWaitsForTheHandlers) {
    auto core = MakeCore();
    core->ChooseTrainingSource();
    core->StartServer("127.0.0.1", "");
    const std::uint16_t port = core->TcpServer().BoundPort();
    std::vector<std::jthread> clients;
    for (int client = 0; client < 4; ++client) {
        // The port is copied because the core is destroyed while these threads still run. The
        // catch keeps a refused or broken connection from leaving the thread function, which would
        // end the whole test program.
        clients.emplace_back([port] {
            for (int request = 0; request < 20; ++request) {
                try {
                    Exchange(port, "GET /daten.mc HTTP/1.1\r\n\r\n");
                } catch (const std::exception&) {
                    return; // the server has gone
                }
            }
        });
    }
    // Destroys the core amid the requests. The clients are joined only afterwards, at the end of
    // the test, which passes if nothing crashes or hangs.
    core.reset();
}

} // namespace
