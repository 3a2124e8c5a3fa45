#include "devicesim/ProtocolLine.h"
#include "devicesim/TSimProcess.h"
#include "support/TTempFolder.h"

#include <gtest/gtest.h>
#include <sstream>

TEST(TDeviceSimCommandLine, MistakesAreToldInGermanWithExitCodeTwo) {
    TTempFolder folder;
    const std::string path = (folder.Path() / "crosstrainer").string();
    const std::vector<std::vector<std::string>> mistakes = {
        {},
        {"--takt", "100"},
        {path, path + "2"},
        {"--takt", "99", path},
        {"--takt", "1001", path},
        {"--takt", "1e2", path},
        {"--takt", path},
        {"--takt"},
        {"--zeitraffer", "0", path},
        {"--zeitraffer=101", path},
        {"--trennzeit", "-1", path},
        {"--trennzeit", "60001", path},
        {"--tackt", "100", path},
        {""},
    };
    for (const std::vector<std::string>& arguments : mistakes) {
        std::string shown;
        for (const std::string& argument : arguments) {
            shown += "[" + argument + "]";
        }
        SCOPED_TRACE(shown);
        TSimProcess sim(arguments);
        EXPECT_EQ(sim.WaitForExit(), 2);
        const std::string errors = sim.ErrorOutput();
        EXPECT_TRUE(errors.starts_with("quorvane-device-sim: ")) << errors;
        EXPECT_NE(errors.find("Hilfe: quorvane-device-sim --help"), std::string::npos) << errors;
        EXPECT_TRUE(sim.OutputLines().empty());
        EXPECT_TRUE(folder.Names().empty());
    }
}

TEST(TDeviceSimCommandLine, HelpIsGermanAndFitsIn80Columns) {
    TSimProcess sim({"--help"});
    EXPECT_EQ(sim.WaitForExit(), 0);
    const std::vector<std::string>& lines = sim.OutputLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.front().starts_with("Aufruf: quorvane-device-sim"));
    std::string text;
    for (const std::string& line : lines) {
        EXPECT_LE(Utf8Characters(line).value_or(999), 80U) << line;
        text += line + "\n";
    }
    for (const char* named : {"--takt", "--zeitraffer", "--trennzeit", "--help", "stumm", "senden",
                              "plappern", "trennen", "ende", "SIGTERM"}) {
        EXPECT_NE(text.find(named), std::string::npos) << named;
    }
}
