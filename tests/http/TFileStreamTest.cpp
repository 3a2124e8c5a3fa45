#include "http/TFileStream.h"

#include "http/fixtures/TTempFolder.h"

#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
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

namespace {

// Reads the stream to its end, `blockBytes` at a time; the bytes read.
std::string ReadToEnd(TFileStream& stream, std::size_t blockBytes) {
    std::string bytes;
    std::string block(blockBytes, '\0');
    while (const std::size_t count = stream.Read(block.data(), block.size())) {
        bytes.append(block.data(), count);
    }
    return bytes;
}

} // namespace

TEST(TFileStreamTest, AFileReadAsItWasOpenedIsUnchanged) {
    TTempFolder folder;
    const std::string path = folder.WriteFile("a.bin", std::string(10'000, 'a'));
    {
        SCOPED_TRACE("in one read");
        TFileStream stream(path);
        EXPECT_EQ(ReadToEnd(stream, 32 * 1024).size(), 10'000u);
        EXPECT_FALSE(stream.ChangedWhileRead());
    }
    {
        SCOPED_TRACE("in many reads");
        TFileStream stream(path);
        EXPECT_EQ(ReadToEnd(stream, 1000).size(), 10'000u);
        EXPECT_FALSE(stream.ChangedWhileRead());
    }
    {
        SCOPED_TRACE("empty");
        TFileStream stream(folder.WriteFile("empty.bin", ""));
        EXPECT_EQ(ReadToEnd(stream, 1000), "");
        EXPECT_FALSE(stream.ChangedWhileRead());
    }
    {
        // Its size on the descriptor is 0 whatever it holds, and it does not change.
        SCOPED_TRACE("a file whose size the system does not tell");
        TFileStream stream("/proc/self/status");
        EXPECT_FALSE(ReadToEnd(stream, 1000).empty());
        EXPECT_FALSE(stream.ChangedWhileRead());
    }
}

TEST(TFileStreamTest, AFileChangedWhileItIsReadIsTold) {
    TTempFolder folder;
    const std::string path = folder.WriteFile("a.bin", std::string(10'000, 'a'));
    const auto change = [&](const std::function<void()>& how) {
        // Dated back, so that a change within the same tick of the clock that stamps the file's
        // times shows.
        const timespec dayAgo{::time(nullptr) - 86'400, 0};
        const timespec times[2] = {dayAgo, dayAgo};
        EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        TFileStream stream(path);
        char first[1000];
        EXPECT_EQ(stream.Read(first, sizeof first), sizeof first);
        how();
        ReadToEnd(stream, 1000);
        return stream.ChangedWhileRead();
    };
    EXPECT_TRUE(change([&] { ASSERT_EQ(::truncate(path.c_str(), 5000), 0); })) << "shrunk";
    folder.WriteFile("a.bin", std::string(10'000, 'a'));
    EXPECT_TRUE(change([&] {
        const int handle = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(handle, 0);
        ASSERT_EQ(::pwrite(handle, "bbbb", 4, 5000), 4);
        ::close(handle);
    })) << "rewritten in place";
    folder.WriteFile("a.bin", std::string(10'000, 'a'));
    EXPECT_TRUE(change([&] { folder.WriteFile("a.bin", std::string(20'000, 'c')); }))
        << "rewritten longer";
}

// Reading that ends before the size the file had when it was opened tells a cut without a look
// at the file.
TEST(TFileStreamTest, AFileThatEndsEarlyIsTold) {
    TTempFolder folder;
    const std::string path = folder.WriteFile("a.bin", std::string(10'000, 'a'));
    TFileStream stream(path);
    ASSERT_EQ(::truncate(path.c_str(), 3000), 0);
    EXPECT_EQ(ReadToEnd(stream, 32 * 1024).size(), 3000u);
    EXPECT_TRUE(stream.ChangedWhileRead());
}
