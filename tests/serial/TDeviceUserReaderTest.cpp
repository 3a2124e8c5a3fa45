#include "serial/TDeviceUserReader.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// A folder laid out as /proc is: a folder per process with its command name and a link per open
// descriptor.
class DeviceUserReaderTest : public testing::Test {
protected:
    DeviceUserReaderTest() {
        char pattern[] = "/tmp/quorvane-proc-XXXXXX";
        FFolder = ::mkdtemp(pattern);
        Proc = FFolder / "proc";
        Device = FFolder / "ttyUSB0";
        Other = FFolder / "other";
        std::ofstream(Device.string()) << "";
        std::ofstream(Other.string()) << "";
        fs::create_directories(Proc);
    }
    ~DeviceUserReaderTest() override { fs::remove_all(FFolder); }

    void AddProcess(const std::string& pid, const std::string& name,
                    const std::vector<fs::path>& open) const {
        const fs::path process = Proc / pid;
        fs::create_directories(process / "fd");
        std::ofstream((process / "comm").string()) << name << "\n";
        int descriptor = 0;
        for (const fs::path& target : open) {
            fs::create_symlink(target, process / "fd" / std::to_string(descriptor++));
        }
    }

    fs::path FFolder;
    fs::path Proc;
    fs::path Device;
    fs::path Other;
};

TEST_F(DeviceUserReaderTest, FindsTheOtherProcessesThatHaveTheDeviceOpen) {
    AddProcess("1234", "cat", {"/dev/null", Device});
    AddProcess("77", "ModemManager", {Device});
    AddProcess("500", "bash", {Other, "/dev/null"});
    AddProcess("42", "quorvane", {Device}); // our own
    fs::create_directories(Proc / "self" / "fd");
    fs::create_symlink(Device, Proc / "self" / "fd" / "3");
    // A process that ended while it was looked at, or whose descriptors are another user's.
    fs::create_directories(Proc / "900");

    // Found through another name of the same device, as /dev/serial/by-id/… is.
    const fs::path link = FFolder / "by-id";
    fs::create_symlink(Device, link);
    const TDeviceUserReader reader(Proc, 42);
    EXPECT_EQ(reader.Read(link.string()),
              (std::vector<TDeviceUser>{{77, "ModemManager"}, {1234, "cat"}}));
    EXPECT_EQ(reader.Read(Other.string()), (std::vector<TDeviceUser>{{500, "bash"}}));
    EXPECT_TRUE(reader.Read((FFolder / "missing").string()).empty());
    EXPECT_TRUE(TDeviceUserReader(FFolder / "no-proc", 42).Read(Device.string()).empty());
}

TEST_F(DeviceUserReaderTest, ADeviceFileMatchesByItsDeviceNumber) {
    // A character device is matched by its device number, whatever name it was opened by.
    AddProcess("10", "cat", {"/dev/zero"});
    AddProcess("11", "less", {"/dev/null"});
    EXPECT_EQ(TDeviceUserReader(Proc, 1).Read("/dev/zero"),
              (std::vector<TDeviceUser>{{10, "cat"}}));
}

TEST(DeviceUsersText, NamesAFewAndCountsTheRest) {
    const std::vector<TDeviceUser> users{
        {1234, "cat"}, {77, "ModemManager"}, {9, "brltty"}, {10, "a"}, {11, "b"}};
    const auto text = [&](std::size_t count) {
        return DeviceUsersText("/dev/ttyUSB0",
                               std::vector<TDeviceUser>(users.begin(), users.begin() + count));
    };
    EXPECT_EQ(text(1), "Gerät /dev/ttyUSB0 wird auch von cat (PID 1234) gelesen");
    EXPECT_EQ(text(2),
              "Gerät /dev/ttyUSB0 wird auch von cat (PID 1234) und ModemManager (PID 77) gelesen");
    EXPECT_EQ(text(3), "Gerät /dev/ttyUSB0 wird auch von cat (PID 1234), ModemManager (PID 77) und "
                       "brltty (PID 9) gelesen");
    EXPECT_EQ(text(4), "Gerät /dev/ttyUSB0 wird auch von cat (PID 1234), ModemManager (PID 77), "
                       "brltty (PID 9) und einem weiteren Programm gelesen");
    EXPECT_EQ(text(5), "Gerät /dev/ttyUSB0 wird auch von cat (PID 1234), ModemManager (PID 77), "
                       "brltty (PID 9) und 2 weiteren Programmen gelesen");
}

} // namespace
