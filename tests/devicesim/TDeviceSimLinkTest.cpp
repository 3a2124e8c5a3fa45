#include "devicesim/TReadySim.h"
#include "devicesim/TRecord.h"
#include "devicesim/TTerminalReader.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

} // namespace

TEST(TDeviceSimLink, EndeAndEndingSignalsRemoveTheLink) {
    struct TCase {
        std::string FName;
        std::function<void(TSimProcess&)> FEnd;
    };
    const std::vector<TCase> cases = {
        {"ende", [](TSimProcess& sim) { sim.Send("ende"); }},
        {"SIGTERM", [](TSimProcess& sim) { sim.Signal(SIGTERM); }},
        {"SIGINT", [](TSimProcess& sim) { sim.Signal(SIGINT); }},
    };
    for (const TCase& example : cases) {
        SCOPED_TRACE(example.FName);
        TReadySim sim({"--takt", "100"});
        ASSERT_TRUE(sim.Ready());
        TTerminalReader reader(sim.Path());
        ASSERT_TRUE(reader.SkipToRecordStart());

        example.FEnd(sim.Process());
        EXPECT_EQ(sim.Process().WaitForExit(), 0);
        EXPECT_TRUE(sim.Folder().Names().empty());
        EXPECT_TRUE(reader.WaitForHangUp());
        EXPECT_TRUE(sim.Process().HasSaid(" entfernt"));
    }
}

TEST(TDeviceSimLink, EndOfInputIsNoEnd) {
    TReadySim sim({"--takt", "100"});
    ASSERT_TRUE(sim.Ready());
    sim.Process().CloseInput();
    ASSERT_TRUE(sim.Process().WaitForLine("Keine Befehle mehr"));

    TTerminalReader reader(sim.Path());
    ASSERT_TRUE(reader.SkipToRecordStart());
    EXPECT_TRUE(reader.ReadRecord());
    sim.Process().Signal(SIGTERM);
    EXPECT_EQ(sim.Process().WaitForExit(), 0);
    EXPECT_TRUE(sim.Folder().Names().empty());
}

// A link left behind by an earlier run that did not end cleanly is simply replaced.
TEST(TDeviceSimLink, ReplacesALinkLeftBehind) {
    TTempFolder folder;
    const std::filesystem::path path = folder.Path() / "crosstrainer";
    std::filesystem::create_symlink("/dev/pts/nicht-mehr-da", path);

    TSimProcess sim({"--takt", "100", path.string()});
    ASSERT_TRUE(sim.WaitForLine("Gerät bereit:"));
    EXPECT_TRUE(std::filesystem::read_symlink(path).string().starts_with("/dev/pts/"));
    EXPECT_EQ(folder.Names(), std::set<std::string>{"crosstrainer"}) << "a temporary name is left";
    TTerminalReader reader(path.string());
    EXPECT_TRUE(reader.SkipToRecordStart());

    sim.Send("ende");
    EXPECT_EQ(sim.WaitForExit(), 0);
    EXPECT_TRUE(folder.Names().empty());
}

TEST(TDeviceSimLink, RefusesToReplaceWhatIsNoLink) {
    struct TCase {
        std::string FName;
        std::function<void(const std::filesystem::path&)> FMake;
    };
    const std::vector<TCase> cases = {
        {"file", [](const std::filesystem::path& path) { std::ofstream(path) << "Notizen\n"; }},
        {"folder",
         [](const std::filesystem::path& path) { std::filesystem::create_directory(path); }},
        {"fifo", [](const std::filesystem::path& path) { ::mkfifo(path.c_str(), 0600); }},
    };
    for (const TCase& example : cases) {
        SCOPED_TRACE(example.FName);
        TTempFolder folder;
        const std::filesystem::path path = folder.Path() / "crosstrainer";
        example.FMake(path);
        const auto kind = std::filesystem::symlink_status(path).type();

        TSimProcess sim({path.string()});
        EXPECT_EQ(sim.WaitForExit(), 2);
        EXPECT_NE(sim.ErrorOutput().find("keine symbolische Verknüpfung"), std::string::npos);
        EXPECT_TRUE(sim.OutputLines().empty());
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), kind);
        EXPECT_EQ(folder.Names(), std::set<std::string>{"crosstrainer"});
        if (example.FName == "file") {
            EXPECT_EQ(FileText(path), "Notizen\n");
        }
    }
}

TEST(TDeviceSimLink, FolderThatIsMissingIsAnError) {
    TTempFolder folder;
    TSimProcess sim({(folder.Path() / "fehlt" / "crosstrainer").string()});
    EXPECT_EQ(sim.WaitForExit(), 1);
    EXPECT_NE(sim.ErrorOutput().find("der Ordner fehlt"), std::string::npos);
    EXPECT_TRUE(folder.Names().empty());
}
