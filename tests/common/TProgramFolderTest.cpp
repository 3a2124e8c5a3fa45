/*
 * Checks how a program path is cut down to its folder, first on fixed texts, then on the running
 * test binary.
 */
#include "common/TProgramFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

TEST(TProgramFolder, FolderOfKeepsEverythingUpToTheLastSlash) {
    const struct {
        std::string Path;
        std::string Folder;
    } cases[] = {
        {"/usr/bin/quorvane", "/usr/bin/"},
        {"/quorvane", "/"},
        {"/opt/my folder/bin/quorvane", "/opt/my folder/bin/"},
        {"/usr/lib/quorvane/quorvane (deleted)", "/usr/lib/quorvane/"},
        {"/srv/www/", "/srv/www/"},
        {"quorvane", ""},
        {"", ""},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(FolderOf(testCase.Path), testCase.Folder) << testCase.Path;
    }
}

TEST(TProgramFolder, ProgramFolderHoldsThisVeryTestProgram) {
    namespace fs = std::filesystem;
    const std::string folder = ProgramFolder();
    // Stops here on an empty text, since front() and back() need at least one character.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_EQ(folder.back(), '/');
    const fs::path self = fs::read_symlink("/proc/self/exe");
    // Compares the files themselves rather than their spelling; the folder's final slash lets the
    // name follow directly.
    EXPECT_TRUE(fs::equivalent(folder + self.filename().string(), self));
}
