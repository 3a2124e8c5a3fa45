#include "http/fixtures/TRawConnection.h"
#include "http/fixtures/TTempFolder.h"
#include "reliability/fixtures/TReconnectingCrowd.h"
#include "reliability/fixtures/TWatchedServer.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <iostream>
#include <string>

namespace {

const std::string Ok = "HTTP/1.1 200 OK\r\n\r\n";
const std::string Probe = "GET /small.txt HTTP/1.1\r\n\r\n";
const std::string LargeRequest = "GET /large.bin HTTP/1.1\r\n\r\n";
// Far more than the buffers of a client that does not read hold.
constexpr std::size_t LargeFileBytes = 50 * 1024 * 1024;
constexpr auto CrowdAddress = "127.0.0.3";
constexpr auto TabletAddress = "127.0.0.2";
constexpr int Probes = 20;

} // namespace

// One address misbehaves in every way at once: twelve clients that request a large file and never
// read it, twenty that send their head a byte every two seconds, and a hundred that say nothing,
// all coming back as soon as they are cut. Another address, a tablet polling the training data,
// must have every request answered: the workers, the queue for them and the waiting set are
// shared between addresses.
TEST(TFairShareTest, AnotherAddressIsAnsweredWhileOneAddressCrowdsTheServer) {
    TTempFolder root;
    root.WriteFile("small.txt", "small");
    root.WriteFile("large.bin", std::string(LargeFileBytes, 'x'));
    TWatchedServer server(root.Path() + "/");
    using TKind = TReconnectingCrowd::TKind;
    const TReconnectingCrowd nonReaders(server.Port(), CrowdAddress, TKind::NonReader, 12,
                                        LargeRequest);
    ASSERT_TRUE(server.RunsBegun().WaitFor(10)) << "the non-readers hold every worker";
    const TReconnectingCrowd oneByte(server.Port(), CrowdAddress, TKind::OneByte, 20);
    const TReconnectingCrowd silent(server.Port(), CrowdAddress, TKind::Silent, 100);

    std::chrono::steady_clock::duration slowest{};
    for (int probe = 0; probe < Probes; ++probe) {
        const auto begin = std::chrono::steady_clock::now();
        TRawConnection tablet(server.Port(), TabletAddress);
        ASSERT_TRUE(tablet.Send(Probe));
        EXPECT_EQ(tablet.ReadToEnd(), Ok + "small") << "request " << probe;
        slowest = std::max(slowest, std::chrono::steady_clock::now() - begin);
    }
    // For the reader of the log; speed is measured in bench/.
    std::cout << "slowest of " << Probes << " requests: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count() << " ms\n";
}
