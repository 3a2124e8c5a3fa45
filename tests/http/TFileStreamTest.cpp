#include "http/TFileStream.h"

#include "http/fixtures/TTempFolder.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// Opens `path` on a thread of its own and tells whether the open came back within a while. An
// open that hangs is released by opening the pipe for writing, so the test fails rather than
// hangs.
bool OpenReturns(const std::string& path, std::future<void>& opened) {
    opened = std::async(std::launch::async, [path] { TFileStream stream(path); });
    if (opened.wait_for(std::chrono::seconds(20)) == std::future_status::ready) {
        return true;
    }
    while (opened.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            ::close(writer);
        }
    }
    return false;
}

} // namespace

TEST(TFileStreamTest, APipeIsRefusedAtOnceInsteadOfWaitingForAWriter) {
    TTempFolder folder;
    const std::string pipe = folder.Path() + "/page.html";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    std::future<void> opened;
    ASSERT_TRUE(OpenReturns(pipe, opened)) << "opening a pipe waited for a writer";
    EXPECT_THROW(opened.get(), std::system_error);
}

TEST(TFileStreamTest, OnlyRegularFilesOpen) {
    TTempFolder folder;
    const std::string file = folder.WriteFile("a.txt", "abc");
    std::filesystem::create_symlink(file, folder.Path() + "/link.txt");

    EXPECT_THROW(TFileStream{folder.Path()}, std::system_error);
    EXPECT_THROW(TFileStream{folder.Path() + "/missing.txt"}, std::system_error);
    EXPECT_THROW(TFileStream{"/dev/null"}, std::system_error);

    TFileStream stream(folder.Path() + "/link.txt");
    EXPECT_TRUE(S_ISREG(stream.Status().st_mode));
    EXPECT_EQ(stream.Status().st_size, 3);
    char bytes[8];
    EXPECT_EQ(stream.Read(bytes, sizeof bytes), 3u);
    EXPECT_EQ(std::string(bytes, 3), "abc");
    // Reading waits as usual once it has begun.
    EXPECT_EQ(::fcntl(stream.Handle(), F_GETFL) & O_NONBLOCK, 0);
}
