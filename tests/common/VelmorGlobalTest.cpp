#include "common/VelmorGlobal.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr auto Patience = std::chrono::seconds(30);

bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A file of a process that may end at any moment: read with plain calls, since streams throw
// when it ends between opening and reading.
std::string ReadProcFile(const std::string& path) {
    struct TFile {
        int Fd;
        ~TFile() {
            if (Fd >= 0) {
                close(Fd);
            }
        }
    } file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.Fd < 0) {
        return {};
    }
    char buffer[1024];
    const ssize_t length = read(file.Fd, buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

// The processes whose parent is this test, zombies included, as "pid state". Processes come and
// go while /proc is read, so whatever cannot be read is skipped rather than thrown.
std::vector<std::string> ChildrenOfThisProcess() {
    std::vector<std::string> children;
    const std::string self = std::to_string(getpid());
    std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
    if (!proc) {
        return {"/proc unreadable"};
    }
    while (const dirent* entry = readdir(proc.get())) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string stat = ReadProcFile("/proc/" + name + "/stat");
        // "pid (comm) state ppid ...": comm may hold anything, so read after its last ')'.
        const auto commEnd = stat.rfind(')');
        if (commEnd == std::string::npos) {
            continue;
        }
        std::istringstream rest(stat.substr(commEnd + 1));
        std::string state;
        std::string parent;
        rest >> state >> parent;
        if (parent == self) {
            children.push_back(name + " " + state);
        }
    }
    return children;
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), {});
}

std::vector<std::string> SplitAtNul(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end = text.find('\0'); end != std::string::npos;
         end = text.find('\0', start)) {
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Puts a fake xdg-open first on PATH for the length of a test. It only records how it was
// called, NUL-separated: the argument count, each argument, then where its stdin leads. It never
// opens anything.
class ShellOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorvane-shellopen-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        FFolder = pattern;
        const char* path = std::getenv("PATH");
        FHadPath = path != nullptr;
        FOldPath = FHadPath ? path : "";
    }

    void TearDown() override {
        if (FHadPath) {
            setenv("PATH", FOldPath.c_str(), 1);
        } else {
            unsetenv("PATH");
        }
        // Give any fake still waiting its release, so that it ends rather than outliving us.
        std::ofstream(FFolder / "release").put('\n');
        std::error_code ignored;
        fs::remove_all(FFolder, ignored);
    }

    void InstallFakeXdgOpen(const std::string& extraScript = "") {
        const fs::path script = FFolder / "bin" / "xdg-open";
        fs::create_directories(script.parent_path());
        std::ofstream(script) << "#!/bin/sh\n"
                              << "folder='" << FFolder.string() << "'\n"
                              << "{ printf '%s\\0' \"$#\"\n"
                              << "  for argument in \"$@\"; do printf '%s\\0' \"$argument\"; done\n"
                              << "  printf '%s\\0' \"$(readlink /proc/$$/fd/0)\"\n"
                              << "} > \"$folder/argv.$$\" && mv \"$folder/argv.$$\" "
                                 "\"$folder/argv\"\n"
                              << extraScript;
        fs::permissions(script, fs::perms::owner_all);
        setenv("PATH", (script.parent_path().string() + ":" + FOldPath).c_str(), 1);
    }

    fs::path Recorded() const { return FFolder / "argv"; }

    fs::path FFolder;
    std::string FOldPath;
    bool FHadPath = false;
};

} // namespace

TEST_F(ShellOpenTest, HandsTheTargetOverAsOneIntactArgumentWithoutAShell) {
    InstallFakeXdgOpen();
    const std::string folder = FFolder.string();
    std::string target = "http://localhost:29017/Crosstrainer/index.html?a=b c&d=\"double\" "
                         "'single'; touch " +
                         folder + "/by-semicolon $(touch " + folder + "/by-dollar) `touch " +
                         folder + "/by-backtick` | > < * ? ~ # ! \\ \n\t ä ";
    target.append(300 - std::min<std::size_t>(target.size(), 300), 'x');
    target += "/end";
    ASSERT_GT(target.size(), 300u);

    ShellOpen(target);

    ASSERT_TRUE(WaitUntil([&] { return fs::exists(Recorded()); }));
    const std::vector<std::string> record = SplitAtNul(ReadWhole(Recorded()));
    ASSERT_EQ(record.size(), 3u);
    EXPECT_EQ(record[0], "1");
    EXPECT_EQ(record[1], target);
    EXPECT_EQ(record[2], "/dev/null");

    EXPECT_TRUE(WaitUntil([] { return ChildrenOfThisProcess().empty(); }))
        << ::testing::PrintToString(ChildrenOfThisProcess());
    EXPECT_FALSE(fs::exists(FFolder / "by-semicolon"));
    EXPECT_FALSE(fs::exists(FFolder / "by-dollar"));
    EXPECT_FALSE(fs::exists(FFolder / "by-backtick"));
}

TEST_F(ShellOpenTest, ReturnsWhileTheOpenerStillRunsAndReapsItOnceItEnds) {
    // Waits for its release, but gives up after about a minute so that a ShellOpen that waited
    // for it fails the test instead of hanging it.
    InstallFakeXdgOpen("tries=0\n"
                       "while [ -d \"$folder\" ] && [ ! -e \"$folder/release\" ] && "
                       "[ $tries -lt 3000 ]; do\n"
                       "  sleep 0.02; tries=$((tries + 1))\n"
                       "done\n");

    ShellOpen("http://localhost:29017/");

    // Back here while the fake is still waiting for its release: the call did not wait for it.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(Recorded()); }));
    const std::vector<std::string> running = ChildrenOfThisProcess();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_NE(running.front().back(), 'Z');

    std::ofstream(FFolder / "release").put('\n');
    EXPECT_TRUE(WaitUntil([] { return ChildrenOfThisProcess().empty(); }))
        << ::testing::PrintToString(ChildrenOfThisProcess());
}

TEST_F(ShellOpenTest, ManyCallsFromSeveralThreadsLeaveNoZombie) {
    InstallFakeXdgOpen();
    {
        std::vector<std::jthread> callers;
        for (int caller = 0; caller < 4; ++caller) {
            callers.emplace_back([caller] {
                for (int call = 0; call < 5; ++call) {
                    ShellOpen("http://localhost:29017/" + std::to_string(caller * 10 + call));
                }
            });
        }
    }
    EXPECT_TRUE(WaitUntil([] { return ChildrenOfThisProcess().empty(); }))
        << ::testing::PrintToString(ChildrenOfThisProcess());
}

TEST_F(ShellOpenTest, AMissingXdgOpenIsReportedAtOnce) {
    const fs::path empty = FFolder / "empty";
    fs::create_directories(empty);
    setenv("PATH", empty.c_str(), 1);

    std::vector<std::string> reasons;
    const auto record = [&reasons](const std::string& reason) { reasons.push_back(reason); };
    EXPECT_NO_THROW(ShellOpen("http://localhost:29017/Crosstrainer/index.html", record));
    EXPECT_NO_THROW(ShellOpen("", record));
    EXPECT_NO_THROW(ShellOpen("http://localhost:29017/"));
    EXPECT_EQ(reasons, std::vector<std::string>(2, "xdg-open nicht gefunden"));

    EXPECT_TRUE(WaitUntil([] { return ChildrenOfThisProcess().empty(); }))
        << ::testing::PrintToString(ChildrenOfThisProcess());
}

// How the opener ends, and what is reported of it: nothing when it succeeds.
TEST_F(ShellOpenTest, AnOpenerThatFailsIsReportedOnceItEnds) {
    const struct {
        const char* Script;
        const char* Reason;
    } cases[] = {
        {"exit 0\n", ""},
        {"exit 4\n", "xdg-open endete mit Code 4"},
        {"exit 255\n", "xdg-open endete mit Code 255"},
        {"kill -KILL $$\n", "xdg-open durch Signal 9 beendet"},
    };
    for (const auto& ending : cases) {
        SCOPED_TRACE(ending.Script);
        InstallFakeXdgOpen(ending.Script);
        std::mutex lock;
        std::vector<std::string> reasons;
        ShellOpen("http://localhost:29017/", [&](const std::string& reason) {
            const std::lock_guard guard(lock);
            reasons.push_back(reason);
        });
        ASSERT_TRUE(WaitUntil([] { return ChildrenOfThisProcess().empty(); }));
        const std::vector<std::string> expected = *ending.Reason == '\0'
                                                      ? std::vector<std::string>{}
                                                      : std::vector<std::string>{ending.Reason};
        // The report comes from the reaper after it has reaped: wait for it, not for a time.
        if (!expected.empty()) {
            EXPECT_TRUE(WaitUntil([&] {
                const std::lock_guard guard(lock);
                return !reasons.empty();
            }));
        }
        const std::lock_guard guard(lock);
        EXPECT_EQ(reasons, expected);
    }
}
