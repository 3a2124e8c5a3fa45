#include "http/fixtures/TRawConnection.h"
#include "http/fixtures/TTempFolder.h"
#include "reliability/fixtures/TAnswerCheck.h"
#include "reliability/fixtures/TEventCount.h"
#include "reliability/fixtures/TOpenDescriptors.h"
#include "reliability/fixtures/TPatternBytes.h"
#include "reliability/fixtures/TWatchedServer.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace {

const std::string Ok = "HTTP/1.1 200 OK\r\n\r\n";
constexpr std::size_t LargeFileBytes = 20 * 1024 * 1024;
constexpr int Downloads = 10;

// The errno of a connect to the port; 0 when it was accepted.
int ConnectError(std::uint16_t port) {
    try {
        TRawConnection connection(port);
        return 0;
    } catch (const std::system_error& error) {
        return error.code().value();
    }
}

// Downloads the large file: takes a good part of it, says so, and goes on reading only once the
// gate opens. Gives what was wrong with the answer, or "".
std::string Download(std::uint16_t port, std::string_view expected, TEventCount& underWay,
                     const TEventCount& gate) {
    TAnswerCheck check(expected);
    std::optional<TRawConnection> connection;
    try {
        connection.emplace(port);
    } catch (const std::system_error& error) {
        underWay.Raise();
        return error.what();
    }
    connection->Send("GET /large.bin HTTP/1.1\r\n\r\n");
    while (check.Received() < 256 * 1024) {
        const std::string chunk = connection->ReadAtLeast(1);
        if (chunk.empty()) {
            break;
        }
        check.Take(chunk);
    }
    underWay.Raise();
    gate.WaitFor(1);
    for (std::string chunk; !(chunk = connection->ReadAtLeast(1)).empty();) {
        check.Take(chunk);
    }
    return check.Fault();
}

} // namespace

// Stopping must only close the door: the downloads in flight run to their end, byte for byte,
// while new connections are refused at once and a new start on the same port serves beside them.
TEST(TStopUnderLoadTest, DownloadsInFlightFinishWhileTheServerIsStoppedAndStartedAgain) {
    TTempFolder root;
    const std::string large = PatternBytes(LargeFileBytes);
    root.WriteFile("large.bin", large);
    root.WriteFile("small.txt", "small");
    const std::string expected = Ok + large;
    const std::size_t descriptorsBefore = OpenDescriptors();
    {
        TWatchedServer server(root.Path() + "/");
        const std::uint16_t port = server.Port();

        // The file is larger than what the loopback connections can buffer, so a client that
        // stops reading holds its download in the middle until the gate opens.
        TEventCount underWay;
        TEventCount gate;
        std::vector<std::string> faults(Downloads);
        std::vector<std::jthread> clients;
        std::size_t descriptorsWhileSending = 0;
        {
            const TRaiseOnExit gateOpener(gate);
            for (int i = 0; i < Downloads; ++i) {
                clients.emplace_back(
                    [&, i] { faults[i] = Download(port, expected, underWay, gate); });
            }
            ASSERT_TRUE(underWay.WaitFor(Downloads));
            ASSERT_EQ(server.RunsBegun().Value(), Downloads);

            const std::size_t descriptorsBeforeStop = OpenDescriptors();
            server.Stop();
            EXPECT_FALSE(server.Active());
            // The stopped server lets go of its listening socket on its own thread, a moment
            // after Stop; counted from here on, the rest are the downloads'.
            ASSERT_TRUE(WaitForOpenDescriptors(descriptorsBeforeStop - 1))
                << "open: " << OpenDescriptors() << ", expected " << descriptorsBeforeStop - 1;
            EXPECT_EQ(ConnectError(port), ECONNREFUSED);

            server.StartAgain();
            ASSERT_TRUE(server.Active());
            EXPECT_EQ(Exchange(port, "GET /small.txt HTTP/1.1\r\n\r\n"), Ok + "small");
            ASSERT_TRUE(server.RunsEnded().WaitFor(1));
            EXPECT_EQ(server.RunsEnded().Value(), 1) << "a download ended before it was let go";
            // Every download holds three descriptors now: the client's end, the server's end and
            // the file being sent.
            descriptorsWhileSending = OpenDescriptors();
        }
        clients.clear();

        for (int i = 0; i < Downloads; ++i) {
            EXPECT_EQ(faults[i], "") << "download " << i;
        }
        ASSERT_TRUE(server.RunsEnded().WaitFor(Downloads + 1));
        const std::size_t descriptorsAfterDownloads = descriptorsWhileSending - 3 * Downloads;
        EXPECT_TRUE(WaitForOpenDescriptors(descriptorsAfterDownloads))
            << "open: " << OpenDescriptors() << ", expected " << descriptorsAfterDownloads;

        // The started server goes on serving after the stopped one has finished.
        EXPECT_EQ(Exchange(port, "GET /small.txt HTTP/1.1\r\n\r\n"), Ok + "small");
        EXPECT_EQ(server.Log().Size(), static_cast<std::size_t>(Downloads + 2));
    }
    EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
}
