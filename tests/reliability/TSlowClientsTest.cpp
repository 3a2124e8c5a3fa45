#include "http/fixtures/TRawConnection.h"
#include "http/fixtures/TTempFolder.h"
#include "reliability/fixtures/TWatchedServer.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

const std::string Ok = "HTTP/1.1 200 OK\r\n\r\n";
const TRecordedLine SilentClientLine{"Datei nicht gefunden: ", 255};

std::ptrdiff_t IndexOf(const std::vector<TRecordedLine>& lines, const TRecordedLine& line) {
    return std::ranges::find(lines, line) - lines.begin();
}

} // namespace

// Every worker is held by a client that sends nothing at all. The head time limit has to free
// them, or an eleventh client would wait for as long as the silent ones stay connected.
TEST(TSlowClientsTest, TenSilentClientsHoldTheEleventhOnlyUntilTheHeadTimeLimit) {
    TTempFolder root;
    root.WriteFile("a.txt", "A");
    TReadLimits limits;
    limits.HeadTimeout = 500ms;
    // Accepted at once rather than when the system stops waiting for their first bytes, so
    // that each holds a worker from its connect on.
    limits.FirstBytesWait = 0s;
    TWatchedServer server(root.Path() + "/", limits);

    // One after the other, so that each is held by a worker and none waits in the listen queue.
    std::vector<std::unique_ptr<TRawConnection>> silent;
    for (int i = 1; i <= 10; ++i) {
        silent.push_back(std::make_unique<TRawConnection>(server.Port()));
        ASSERT_TRUE(server.RunsBegun().WaitFor(i));
    }

    TRawConnection eleventh(server.Port());
    ASSERT_TRUE(eleventh.Send("GET /a.txt HTTP/1.1\r\nHost: localhost\r\n\r\n"));
    EXPECT_EQ(eleventh.ReadToEnd(), Ok + "A");

    // The silent clients are let go without an answer, as a request without a GET line is.
    for (const auto& connection : silent) {
        EXPECT_EQ(connection->ReadToEnd(), "");
    }
    ASSERT_TRUE(server.RunsEnded().WaitFor(11));
    const auto lines = server.Log().Lines();
    EXPECT_EQ(std::ranges::count(lines, SilentClientLine), 10);
    const TRecordedLine eleventhLine{"Pfad: /a.txt", 0};
    EXPECT_EQ(std::ranges::count(lines, eleventhLine), 1);
    // The eleventh was read only after a silent client had run out of time and freed a worker.
    EXPECT_LT(IndexOf(lines, SilentClientLine), IndexOf(lines, eleventhLine));

    // And the server goes on serving, a full set of workers at a time.
    std::vector<std::string> answers(12);
    {
        std::vector<std::jthread> clients;
        for (std::size_t i = 0; i < answers.size(); ++i) {
            clients.emplace_back([&, i] {
                answers[i] = Exchange(server.Port(), i % 2 == 0 ? "GET /a.txt HTTP/1.1\r\n\r\n"
                                                                : "GET /d.mc HTTP/1.1\r\n\r\n");
            });
        }
    }
    for (std::size_t i = 0; i < answers.size(); ++i) {
        if (i % 2 == 0) {
            EXPECT_EQ(answers[i], Ok + "A") << i;
        } else {
            EXPECT_TRUE(answers[i].starts_with("Trainingzeit;")) << i << ": " << answers[i];
        }
    }
}
