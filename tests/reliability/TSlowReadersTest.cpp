#include "http/fixtures/TTempFolder.h"
#include "reliability/fixtures/TPacedReader.h"
#include "reliability/fixtures/TPatternBytes.h"
#include "reliability/fixtures/TWatchedServer.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>

using namespace std::chrono_literals;

namespace {

const std::string Ok = "HTTP/1.1 200 OK\r\n\r\n";
const std::string Request = "GET /large.bin HTTP/1.1\r\n\r\n";
// More than the server's send buffer grows to on loopback (4 MiB), so that the answer has to
// wait for the reader.
constexpr std::size_t FileBytes = 5 * 1024 * 1024;
// The send limit, shortened from 30 s so that the tests need not wait that long, and long enough
// that a reader held up by a busy machine is not taken for one that stopped.
constexpr auto SendLimit = 2s;

class TSlowReadersTest : public ::testing::Test {
protected:
    TSlowReadersTest() { FRoot.WriteFile("large.bin", FFile); }

    std::string DocumentRoot() const { return FRoot.Path() + "/"; }

    const std::string FFile = PatternBytes(FileBytes);
    const std::string FExpected = Ok + FFile;

private:
    TTempFolder FRoot;
};

} // namespace

// The system wakes a waiting sender only once about a third of its send buffer has drained. At
// this pace a third of the full buffer takes about 2.7 s, longer than the send limit, though the
// reader takes a few kilobytes every few milliseconds: it must get its file whole.
TEST_F(TSlowReadersTest, AReaderAtASteadyPaceGetsTheWholeFileThoughItsBufferDrainsSlowly) {
    TWatchedServer server(DocumentRoot(), {}, SendLimit);
    TPacedReader reader(server.Port(), Request, FExpected);
    reader.ReadAtPace(FExpected.size(), 512 * 1024);
    reader.ReadToEnd();
    EXPECT_EQ(reader.Fault(), "");
}

// The answers carry no length: a download that the send limit ends has to end with a reset, or
// the client would take what it got for the whole file.
TEST_F(TSlowReadersTest, AReaderThatStopsReadingGetsAResetNotAnOrderlyEnd) {
    TWatchedServer server(DocumentRoot(), {}, SendLimit);
    TPacedReader reader(server.Port(), Request, FExpected);
    reader.ReadAtPace(64 * 1024, 1024 * 1024);
    ASSERT_TRUE(server.RunsEnded().WaitFor(1)) << "the send limit did not end the answer";
    reader.ReadToEnd();
    EXPECT_TRUE(reader.EndedWithReset()) << reader.Fault();
    EXPECT_LT(reader.Received(), FExpected.size());
}
