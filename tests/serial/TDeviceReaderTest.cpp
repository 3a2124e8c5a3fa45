#include "serial/TDeviceReader.h"

#include "DeviceLogRecorder.h"
#include "serial/TSerialSpeed.h"
#include "support/PseudoTerminal.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A device behind a link in a folder of the test's own, as /dev/serial/by-id/… names one.
class DeviceReaderTest : public testing::Test {
protected:
    DeviceReaderTest() {
        char pattern[] = "/tmp/quorvane-device-XXXXXX";
        FFolder = ::mkdtemp(pattern);
        Link = FFolder / "crosstrainer";
    }
    ~DeviceReaderTest() override { fs::remove_all(FFolder); }

    std::unique_ptr<PseudoTerminal> PlugIn() {
        auto terminal = std::make_unique<PseudoTerminal>();
        PointLinkAt(Link, terminal->SlaveName());
        return terminal;
    }

    std::string Said(const std::string& what) const { return "Gerät " + Link.string() + what; }

    // Runs `check` in a child process as the user nobody, with a log of its own; its exit code:
    // 0 when the check held, 1 when not, 3 when the child could not become nobody.
    int AsNobody(const std::function<bool(DeviceLogRecorder&)>& check) const {
        ::chmod(FFolder.c_str(), 0755);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(3);
            }
            DeviceLogRecorder log;
            ::_exit(check(log) ? 0 : 1);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
            return -1;
        }
        return WEXITSTATUS(status);
    }

    // Waits until the snapshot satisfies `condition`.
    template <typename Condition>
    static bool WaitForSnapshot(const TDeviceReader& reader, Condition condition) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition(reader.Snapshot())) {
                return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    fs::path FFolder;
    fs::path Link;
    DeviceLogRecorder Log;
};

TEST_F(DeviceReaderTest, OpensTheDeviceAndTakesItsRecordsWhole) {
    const auto terminal = PlugIn();
    TDeviceReader reader(Link.string(), Log.Sink());
    reader.Open(115200);
    ASSERT_TRUE(Log.WaitFor(Said(" verbunden, 115200 Baud")));
    terminal->Write("\nStrecke;7\nEnergie;7\n\n");
    ASSERT_TRUE(WaitForSnapshot(
        reader, [](const TDeviceSnapshot& snapshot) { return snapshot.LastRecordAt.has_value(); }));
    TDeviceSnapshot snapshot = reader.Snapshot();
    EXPECT_EQ(snapshot.Values.Strecke.Raw, 70'000);
    EXPECT_EQ(snapshot.Values.Energie.Raw, 70'000);

    // Many records in a row: every snapshot is one record, never the distance of one with the
    // energy of another.
    std::string records;
    for (int index = 1; index <= 2000; ++index) {
        records +=
            "Strecke;" + std::to_string(index) + "\nEnergie;" + std::to_string(index) + "\n\n";
    }
    std::thread writer([&] { terminal->Write(records); });
    bool mixed = false;
    const bool reachedTheLast = WaitForSnapshot(reader, [&](const TDeviceSnapshot& seen) {
        mixed = mixed || seen.Values.Strecke != seen.Values.Energie;
        return seen.Values.Strecke.Raw == 2000 * 10'000;
    });
    writer.join();
    EXPECT_TRUE(reachedTheLast);
    EXPECT_FALSE(mixed);
    EXPECT_EQ(Log.Texts(), std::vector<std::string>{Said(" verbunden, 115200 Baud")});
}

TEST_F(DeviceReaderTest, SaysWhenTheDeviceFallsSilentAndWhenItSendsAgain) {
    const auto terminal = PlugIn();
    TDeviceReader reader(Link.string(), Log.Sink());
    reader.Open(9600);
    ASSERT_TRUE(Log.WaitFor(Said(" verbunden, 9600 Baud")));
    // Nothing at all after opening counts as silence too.
    ASSERT_TRUE(Log.WaitFor(Said(" sendet nicht")));
    terminal->Write("\nPuls;80\n\n");
    ASSERT_TRUE(Log.WaitFor("Gerät sendet wieder"));
    ASSERT_TRUE(Log.WaitFor(Said(" sendet nicht"), 2));
    const auto lines = Log.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].Severity, DeviceErrorSeverity);
    EXPECT_EQ(lines[2].Severity, 0);
    EXPECT_EQ(reader.Snapshot().Values.Puls.Raw, 800'000);
}

TEST_F(DeviceReaderTest, AnUnpluggedDeviceIsOpenedAgainWhenItIsBack) {
    auto terminal = PlugIn();
    TDeviceReader reader(Link.string(), Log.Sink());
    reader.Open(115200);
    ASSERT_TRUE(Log.WaitFor(Said(" verbunden, 115200 Baud")));
    terminal->Write("\nStrecke;3\n\n");
    ASSERT_TRUE(WaitForSnapshot(reader, [](const TDeviceSnapshot& snapshot) {
        return snapshot.Values.Strecke.Raw == 30'000;
    }));

    terminal->Hangup();
    ASSERT_TRUE(Log.WaitFor(Said(" getrennt")));
    // Missing while unplugged is what "getrennt" said: no second red line for it.
    fs::remove(Link);
    terminal = PlugIn();
    ASSERT_TRUE(Log.WaitFor(Said(" verbunden, 115200 Baud"), 2));
    // The values from before stay until the device sends new ones.
    EXPECT_EQ(reader.Snapshot().Values.Strecke.Raw, 30'000);
    terminal->Write("Strecke;0.01\n\nStrecke;0.02\n\n");
    ASSERT_TRUE(WaitForSnapshot(reader, [](const TDeviceSnapshot& snapshot) {
        return snapshot.Values.Strecke.Raw == 200;
    }));
    EXPECT_EQ(Log.Texts(),
              (std::vector<std::string>{Said(" verbunden, 115200 Baud"), Said(" getrennt"),
                                        Said(" verbunden, 115200 Baud"),
                                        "Gerät: Zeile verworfen: „Strecke;0.01“"}));
}

TEST_F(DeviceReaderTest, AMissingDeviceIsReportedOnceAndOpenedWhenItAppears) {
    TDeviceReader reader(Link.string(), Log.Sink());
    reader.Open(115200);
    ASSERT_TRUE(Log.WaitFor(Said(" nicht gefunden")));
    EXPECT_EQ(Log.Lines().front().Severity, DeviceErrorSeverity);
    const auto terminal = PlugIn();
    ASSERT_TRUE(Log.WaitFor(Said(" verbunden, 115200 Baud")));
    EXPECT_EQ(Log.Count(Said(" nicht gefunden")), 1u);
}

TEST_F(DeviceReaderTest, ADeviceAnotherReaderHoldsIsReportedAsTaken) {
    const auto terminal = PlugIn();
    TDeviceReader first(Link.string(), Log.Sink());
    first.Open(115200);
    ASSERT_TRUE(Log.WaitFor(Said(" verbunden, 115200 Baud")));
    DeviceLogRecorder secondLog;
    TDeviceReader second(Link.string(), secondLog.Sink());
    second.Open(115200);
    ASSERT_TRUE(secondLog.WaitFor(Link.string() + " wird von einem anderen Programm benutzt"));
    EXPECT_EQ(secondLog.Lines().front().Severity, DeviceErrorSeverity);
}

TEST_F(DeviceReaderTest, AnotherRateOpensTheDeviceAgainAtThatRate) {
    const auto terminal = PlugIn();
    TDeviceReader reader(Link.string(), Log.Sink());
    reader.Open(115200);
    ASSERT_TRUE(Log.WaitFor(Said(" verbunden, 115200 Baud")));
    // 14400 has no termios constant.
    for (const int rate : {14400, 110, 921600}) {
        reader.Open(rate);
        ASSERT_TRUE(Log.WaitFor(Said(" verbunden, " + std::to_string(rate) + " Baud")));
    }
    terminal->Write("\nTempo;9.5\n\n");
    ASSERT_TRUE(WaitForSnapshot(reader, [](const TDeviceSnapshot& snapshot) {
        return snapshot.Values.Tempo.Raw == 95'000;
    }));
}

TEST_F(DeviceReaderTest, SomethingElseThanATerminalIsRefused) {
    fs::create_symlink("/dev/null", Link);
    TDeviceReader reader(Link.string(), Log.Sink());
    reader.Open(115200);
    ASSERT_TRUE(Log.WaitFor(Link.string() + " ist keine serielle Schnittstelle"));
}

// Root may open anything, so the refusal is seen as the user nobody, in a child process.
TEST_F(DeviceReaderTest, NoPermissionNamesTheDialoutGroup) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as nobody";
    }
    const auto terminal = PlugIn();
    ASSERT_EQ(::chown(terminal->SlaveName().c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(terminal->SlaveName().c_str(), 0600), 0);
    EXPECT_EQ(AsNobody([&](DeviceLogRecorder& log) {
                  TDeviceReader reader(Link.string(), log.Sink());
                  reader.Open(115200);
                  return log.WaitFor("Kein Recht für " + Link.string() +
                                     ": Benutzer in die Gruppe dialout aufnehmen");
              }),
              0);
}

// The port's exclusive mode outlives a close while the terminal lives on (here the test holds
// it; elsewhere another program may): an ordinary user, whom that mode keeps out, must still be
// able to open the port again at another rate.
TEST_F(DeviceReaderTest, AnOrdinaryUserOpensThePortAgainAtAnotherRate) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as nobody";
    }
    const auto terminal = PlugIn();
    ASSERT_EQ(::chmod(terminal->SlaveName().c_str(), 0666), 0);
    EXPECT_EQ(AsNobody([&](DeviceLogRecorder& log) {
                  TDeviceReader reader(Link.string(), log.Sink());
                  reader.Open(115200);
                  if (!log.WaitFor(Said(" verbunden, 115200 Baud"))) {
                      return false;
                  }
                  reader.Open(9600);
                  return log.WaitFor(Said(" verbunden, 9600 Baud"));
              }),
              0);
}

TEST_F(DeviceReaderTest, BothDirectionsTakeTheRateWhateverWasSetBefore) {
    const auto terminal = PlugIn();
    for (const int rate : {14400, 115200, 14400, 9600}) {
        TSerialOpenResult port = OpenSerialPort(Link.string(), rate);
        ASSERT_EQ(port.Error, TSerialOpenError::None) << rate;
        unsigned input = 0;
        unsigned output = 0;
        ASSERT_EQ(ReadBaudRates(port.Port.Handle(), input, output), 0);
        EXPECT_EQ(input, static_cast<unsigned>(rate));
        EXPECT_EQ(output, static_cast<unsigned>(rate));
    }
}

TEST_F(DeviceReaderTest, EndsPromptlyWhileItWaitsForTheDevice) {
    const auto terminal = PlugIn();
    {
        TDeviceReader reader(Link.string(), Log.Sink());
        reader.Open(115200);
        ASSERT_TRUE(Log.WaitFor(Said(" verbunden, 115200 Baud")));
        terminal->Write("\nStrecke;1\n"); // half a record: the reader waits for more
    }
    {
        TDeviceReader missing((FFolder / "nothing").string(), Log.Sink());
        missing.Open(115200);
        ASSERT_TRUE(Log.WaitFor("Gerät " + (FFolder / "nothing").string() + " nicht gefunden"));
    }
    // A reader that was never opened has no thread to end.
    TDeviceReader unopened(Link.string(), Log.Sink());
}

} // namespace
