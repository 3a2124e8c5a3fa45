#include "http/fixtures/TTempFolder.h"
#include "reliability/fixtures/TPacedReader.h"
#include "reliability/fixtures/TPatternBytes.h"
#include "reliability/fixtures/TWatchedServer.h"

#include <ctime>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string Ok = "HTTP/1.1 200 OK\r\n\r\n";
// Far more than the server's send buffer holds on loopback (4 MiB) and the reader's small
// receive buffer, so that the server is still reading the file when it changes.
constexpr std::size_t FileBytes = 16 * 1024 * 1024;

// Writes `name` below `root` and dates it back a day: the file's times have the resolution of
// the system's clock tick, and a change right after the writing must show.
void WriteDatedBack(const TTempFolder& root, const std::string& name, const std::string& bytes) {
    const std::string path = root.WriteFile(name, bytes);
    const timespec dayAgo{::time(nullptr) - 86'400, 0};
    const timespec times[2] = {dayAgo, dayAgo};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Writes `bytes` at `offset` into the file at `path`, without truncating it.
void WriteInPlace(const std::string& path, const std::string& bytes, off_t offset) {
    const int handle = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(::pwrite(handle, bytes.data(), bytes.size(), offset),
              static_cast<ssize_t>(bytes.size()));
    ::close(handle);
}

// A large file served to a reader with a small receive buffer, which takes the first part of it,
// so that the server waits to send the rest; then the file changes, and the reader reads on.
class TChangedFileTest : public ::testing::Test {
protected:
    // How the reader saw the answer to `name` end when `change` was made to the file part way;
    // what arrived is compared with FExpected.
    TPacedReader ReadWhileChanged(const std::string& name,
                                  const std::function<void(const std::string&)>& change) {
        TWatchedServer server(FRoot.Path() + "/");
        TPacedReader reader(server.Port(), "GET /" + name + " HTTP/1.1\r\n\r\n", FExpected);
        reader.ReadAtPace(64 * 1024, 1024 * 1024);
        change(FRoot.Path() + "/" + name);
        reader.ReadToEnd();
        return reader;
    }

    TTempFolder FRoot;
    const std::string FFile = PatternBytes(FileBytes);
    std::string FExpected = Ok + FFile;
};

} // namespace

// A file cut to a fraction of its size while it is sent ends before the size it had when it was
// opened: the client has to see that its copy is not whole.
TEST_F(TChangedFileTest, AFileTruncatedWhileItIsSentEndsWithAReset) {
    WriteDatedBack(FRoot, "large.bin", FFile);
    const TPacedReader reader = ReadWhileChanged("large.bin", [](const std::string& path) {
        ASSERT_EQ(::truncate(path.c_str(), 1024 * 1024), 0);
    });
    EXPECT_TRUE(reader.EndedWithReset()) << reader.Fault();
    EXPECT_LT(reader.Received(), Ok.size() + FileBytes);
}

// Rewritten in place at the same size: what arrives is neither the old file nor the new one.
TEST_F(TChangedFileTest, AFileRewrittenInPlaceWhileItIsSentEndsWithAReset) {
    WriteDatedBack(FRoot, "large.bin", FFile);
    const TPacedReader reader = ReadWhileChanged("large.bin", [](const std::string& path) {
        const std::string other = PatternBytes(FileBytes + 1).substr(1);
        WriteInPlace(path, other, 0);
    });
    EXPECT_TRUE(reader.EndedWithReset()) << reader.Fault();
}

// A file that grows while it is sent (a log being written) is not the file that was asked for.
TEST_F(TChangedFileTest, AFileAppendedToWhileItIsSentEndsWithAReset) {
    WriteDatedBack(FRoot, "large.bin", FFile);
    const TPacedReader reader = ReadWhileChanged("large.bin", [](const std::string& path) {
        WriteInPlace(path, std::string(4096, 'x'), static_cast<off_t>(FileBytes));
    });
    EXPECT_TRUE(reader.EndedWithReset()) << reader.Fault();
}

// A page's text is sent as it is read and converted: a page cut while it is sent is cut short
// as a file is.
TEST_F(TChangedFileTest, APageTruncatedWhileItIsSentEndsWithAReset) {
    std::string page;
    while (page.size() < FileBytes) {
        page += "<p>0123456789 abcdefghijklmnopqrstuvwxyz</p>\r\n";
    }
    WriteDatedBack(FRoot, "large.html", page);
    FExpected = Ok + page;
    const TPacedReader reader = ReadWhileChanged("large.html", [](const std::string& path) {
        ASSERT_EQ(::truncate(path.c_str(), 1024 * 1024), 0);
    });
    EXPECT_TRUE(reader.EndedWithReset()) << reader.Fault();
    EXPECT_LT(reader.Received(), Ok.size() + page.size());
}

// The same files, unchanged, end in order, byte for byte.
TEST_F(TChangedFileTest, AnUnchangedFileEndsInOrder) {
    WriteDatedBack(FRoot, "large.bin", FFile);
    const TPacedReader reader = ReadWhileChanged("large.bin", [](const std::string&) {});
    EXPECT_EQ(reader.Fault(), "");
    EXPECT_FALSE(reader.EndedWithReset());
}
