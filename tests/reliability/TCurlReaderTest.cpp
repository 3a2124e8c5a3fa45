#include "http/fixtures/TTempFolder.h"
#include "reliability/fixtures/TCurlDownload.h"
#include "reliability/fixtures/TOwnNetwork.h"
#include "reliability/fixtures/TPatternBytes.h"
#include "reliability/fixtures/TWatchedServer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

using namespace std::chrono_literals;

namespace {

// More than the server's send buffer and curl's receive buffer hold together, so that the
// server's sends wait for curl.
constexpr std::size_t FileBytes = std::size_t{24} * 1024 * 1024;
// curl reads a burst as fast as it comes and then sleeps to bring its average down to the rate,
// leaving its window closed meanwhile. At this rate the test is short and the pauses are still
// longer than the send limit, which is shortened from 30 s for it: ended after the limit without
// an acknowledged byte, as before, curl was reset every time, here and at Ethernet packet size.
constexpr auto Rate = "4M";
constexpr auto SendLimit = 300ms;

class TCurlReaderTest : public ::testing::Test {
protected:
    TCurlReaderTest() { FRoot.WriteFile("file.bin", FFile); }

    // Downloads the file with curl at the rate, from a server on 127.0.0.1 in the calling
    // thread's network.
    void ExpectWholeDownload() {
        TWatchedServer server(FRoot.Path() + "/", {}, SendLimit);
        const TCurlResult result =
            CurlDownload(server.Port(), "/file.bin", Rate, FRoot.Path() + "/downloaded");
        ASSERT_NE(result.ExitStatus, -1) << "curl could not be started";
        EXPECT_EQ(result.ExitStatus, 0) << "56: the download ended with a reset";
        EXPECT_EQ(result.Body.size(), FFile.size());
        EXPECT_TRUE(result.Body == FFile) << "the body differs";
    }

private:
    TTempFolder FRoot;
    const std::string FFile = PatternBytes(FileBytes);
};

} // namespace

// curl, limited to a rate, takes a large first burst into its socket buffer and then leaves its
// window closed for long stretches while it works through it. On a server with room such a
// reader is never ended, however long it pauses.
TEST_F(TCurlReaderTest, ARateLimitedCurlGetsTheWholeFileOnLoopback) {
    ExpectWholeDownload();
}

// The same over packets of an Ethernet or wireless link, where the windows open in smaller
// steps.
TEST_F(TCurlReaderTest, ARateLimitedCurlGetsTheWholeFileAtEthernetPacketSize) {
    const std::string refused = RunInOwnNetwork(1500, [&] { ExpectWholeDownload(); });
    if (!refused.empty()) {
        GTEST_SKIP() << refused;
    }
}
