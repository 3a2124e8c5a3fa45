#include "serial/TDeviceReader.h"

#include "DeviceLogRecorder.h"
#include "serial/TSerialSpeed.h"
#include "support/PseudoTerminal.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

TEST_F(DeviceReaderTest, AFolderIsRefusedOnceAndNotTriedAgain) {
    fs::create_directory(Link);
    TDeviceReader reader(Link.string(), Log.Sink());
    reader.Open(115200);
    ASSERT_TRUE(Log.WaitFor(Link.string() + " ist keine serielle Schnittstelle"));
    // Were it tried again, the terminal now at its place would be opened within a retry.
    fs::remove(Link);
    const auto terminal = PlugIn();
    std::this_thread::sleep_for(2 * TDeviceReader::RetryInterval);
    EXPECT_EQ(Log.Texts(),
              std::vector<std::string>{Link.string() + " ist keine serielle Schnittstelle"});
    // Another rate chosen tries again.
    reader.Open(9600);
    ASSERT_TRUE(Log.WaitFor(Said(" verbunden, 9600 Baud")));
}

// A path that cannot be opened as a terminal, and the line that says why, in German.
struct OpenFailureCase {
    const char* Name;
    std::function<fs::path(const fs::path& folder)> Make;
    std::function<std::string(const std::string& path)> Said;
};

class DeviceOpenFailureTest : public DeviceReaderTest,
                              public testing::WithParamInterface<OpenFailureCase> {};

TEST_P(DeviceOpenFailureTest, SaysWhyInGerman) {
    const std::string path = GetParam().Make(FFolder).string();
    TDeviceReader reader(path, Log.Sink());
    reader.Open(115200);
    const std::string said = GetParam().Said(path);
    ASSERT_TRUE(Log.WaitFor(said)) << (Log.Texts().empty() ? "" : Log.Texts().front());
    EXPECT_EQ(Log.Lines().front().Severity, DeviceErrorSeverity);
}

fs::path File(const fs::path& folder) {
    const fs::path file = folder / "datei";
    std::ofstream(file.string()) << "Strecke;1\n\n";
    return file;
}

std::string NotSerial(const std::string& path) {
    return path + " ist keine serielle Schnittstelle";
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DeviceOpenFailureTest,
    testing::Values(
        OpenFailureCase{"Folder",
                        [](const fs::path& folder) {
                            fs::create_directory(folder / "ordner");
                            return folder / "ordner";
                        },
                        NotSerial},
        OpenFailureCase{"File", File, NotSerial},
        OpenFailureCase{"Fifo",
                        [](const fs::path& folder) {
                            ::mkfifo((folder / "fifo").c_str(), 0600);
                            return folder / "fifo";
                        },
                        NotSerial},
        OpenFailureCase{"Socket",
                        [](const fs::path& folder) {
                            const fs::path path = folder / "socket";
                            sockaddr_un address{};
                            address.sun_family = AF_UNIX;
                            std::snprintf(address.sun_path, sizeof address.sun_path, "%s",
                                          path.c_str());
                            const int handle = ::socket(AF_UNIX, SOCK_STREAM, 0);
                            ::bind(handle, reinterpret_cast<const sockaddr*>(&address),
                                   sizeof address);
                            ::close(handle);
                            return path;
                        },
                        NotSerial},
        OpenFailureCase{
            "BelowAFile", [](const fs::path& folder) { return File(folder) / "tty"; },
            [](const std::string& path) { return "Gerät " + path + " nicht gefunden"; }},
        OpenFailureCase{"LinkLoop",
                        [](const fs::path& folder) {
                            fs::create_symlink(folder / "b", folder / "a");
                            fs::create_symlink(folder / "a", folder / "b");
                            return folder / "a";
                        },
                        [](const std::string& path) {
                            return "Gerät " + path +
                                   " nicht zu öffnen: zu viele symbolische Verknüpfungen "
                                   "hintereinander";
                        }},
        OpenFailureCase{"NameTooLong",
                        [](const fs::path& folder) { return folder / std::string(300, 'x'); },
                        [](const std::string& path) {
                            return "Gerät " + path + " nicht zu öffnen: Name zu lang";
                        }}),
    [](const testing::TestParamInfo<OpenFailureCase>& info) {
        return std::string(info.param.Name);
    });

// Another program reading the port, here `cat` on the terminal, as a user would start it.
class OtherReader {
public:
    explicit OtherReader(const std::string& path) {
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        std::string program = "cat";
        std::string argument = path;
        char* arguments[] = {program.data(), argument.data(), nullptr};
        if (::posix_spawnp(&FPid, "cat", &actions, nullptr, arguments, environ) != 0) {
            FPid = -1;
        }
        ::posix_spawn_file_actions_destroy(&actions);
    }
    ~OtherReader() {
        if (FPid > 0) {
            ::kill(FPid, SIGTERM);
            ::waitpid(FPid, nullptr, 0);
        }
    }
    OtherReader(const OtherReader&) = delete;
    OtherReader& operator=(const OtherReader&) = delete;

    pid_t Pid() const { return FPid; }

    // Waits until it has `terminal` open.
    bool WaitUntilOpen(const std::string& terminal) const {
        const fs::path descriptors = "/proc/" + std::to_string(FPid) + "/fd";
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (FPid > 0 && std::chrono::steady_clock::now() < deadline) {
            std::error_code error;
            for (fs::directory_iterator entry(descriptors, error), end; !error && entry != end;
                 entry.increment(error)) {
                if (fs::read_symlink(entry->path(), error) == terminal) {
                    return true;
                }
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

private:
    pid_t FPid = -1;
};

TEST_F(DeviceReaderTest, NamesAnotherProgramThatReadsTheDevice) {
    const auto terminal = PlugIn();
    const OtherReader cat(Link.string());
    ASSERT_TRUE(cat.WaitUntilOpen(terminal->SlaveName()));
    TDeviceReader reader(Link.string(), Log.Sink());
    reader.Open(115200);
    const std::string named =
        Said(" wird auch von cat (PID " + std::to_string(cat.Pid()) + ") gelesen");
    ASSERT_TRUE(Log.WaitFor(named));
    // Said again when the device seems silent: the records may have gone to it.
    ASSERT_TRUE(Log.WaitFor(named, 2));
    const auto lines = Log.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(Log.Texts(), (std::vector<std::string>{Said(" verbunden, 115200 Baud"), named,
                                                     Said(" sendet nicht"), named}));
    EXPECT_EQ(lines[1].Severity, DeviceErrorSeverity);
    EXPECT_EQ(lines[3].Severity, DeviceErrorSeverity);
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
