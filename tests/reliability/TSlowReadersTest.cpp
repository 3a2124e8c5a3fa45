#include "http/fixtures/TTempFolder.h"
#include "reliability/fixtures/TOwnNetwork.h"
#include "reliability/fixtures/TPacedReader.h"
#include "reliability/fixtures/TPatternBytes.h"
#include "reliability/fixtures/TWatchedServer.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <thread>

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
// Bytes per packet of an Ethernet or wireless link.
constexpr int Ethernet = 1500;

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

// A reader that stops for longer than the limit is waited for on a server with room: its system
// keeps answering the server's probes of its closed window. Once it reads on, it gets its file
// whole. (A full server judges it by its pace instead: TFullServerTest.)
TEST_F(TSlowReadersTest, AReaderThatPausesLongerThanTheLimitGetsTheWholeFile) {
    TWatchedServer server(DocumentRoot(), {}, SendLimit);
    TPacedReader reader(server.Port(), Request, FExpected);
    reader.ReadAtPace(64 * 1024, 1024 * 1024);
    // The pause under test, not a wait for the server.
    std::this_thread::sleep_for(3 * SendLimit);
    reader.ReadToEnd();
    EXPECT_EQ(reader.Fault(), "");
}

// A peer that is gone answers nothing: the send limit ends its answer. The answers carry no
// length, so it has to end with a reset, or the client would take what it got for the whole
// file. The network goes away under the connection, which only a network of its own allows.
TEST_F(TSlowReadersTest, AnAnswerToAPeerThatIsGoneEndsWithAReset) {
    const std::string refused = RunInOwnNetwork(Ethernet, [&] {
        TWatchedServer server(DocumentRoot(), {}, SendLimit);
        TPacedReader reader(server.Port(), Request, FExpected);
        reader.ReadAtPace(64 * 1024, 1024 * 1024);
        ASSERT_TRUE(SetLoopback(false));
        EXPECT_TRUE(server.RunsEnded().WaitFor(1)) << "the send limit did not end the answer";
        ASSERT_TRUE(SetLoopback(true, Ethernet));
        reader.ReadToEnd();
        EXPECT_TRUE(reader.EndedWithReset()) << reader.Fault();
        EXPECT_LT(reader.Received(), FExpected.size());
    });
    if (!refused.empty()) {
        GTEST_SKIP() << refused;
    }
}
