#include "http/fixtures/TTempFolder.h"
#include "reliability/fixtures/TPacedReader.h"
#include "reliability/fixtures/TPatternBytes.h"
#include "reliability/fixtures/TWatchedServer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::string Ok = "HTTP/1.1 200 OK\r\n\r\n";
const std::string Request = "GET /page.bin HTTP/1.1\r\nHost: localhost\r\n\r\n";
// Larger than the client's receive buffer and what loopback takes in at once, so that most of
// the answer is still on its way when the server is done with it.
constexpr std::size_t PageBytes = 3 * 1024 * 1024;

struct TClientKind {
    const char* Name;
    // What the client sends after its request, in the same piece.
    std::string More;
    int ReceiveBuffer;
    // Bytes a second; 0 for as fast as they come.
    std::size_t Pace;
};

} // namespace

// A client that sends more than its request (a second request, as a pipelining client does, or
// a body) has bytes the server never reads. Closed with them unread, the connection would be
// reset, and the end of the answer still on its way dropped; the client gets the whole page and
// an orderly end instead, however fast it reads.
TEST(TLingeringCloseTest, AClientThatSentMoreThanItsRequestGetsTheWholeAnswerInOrder) {
    TTempFolder root;
    const std::string page = PatternBytes(PageBytes);
    root.WriteFile("page.bin", page);
    const std::string expected = Ok + page;
    TWatchedServer server(root.Path() + "/");
    const std::vector<TClientKind> kinds = {
        {"second request, read at once", Request, TPacedReader::SystemBuffer, 0},
        {"second request, read at 1 MiB/s", Request, TPacedReader::ReceiveBufferBytes, 1024 * 1024},
        {"a body, read at 1 MiB/s", std::string(100 * 1024, 'b'), TPacedReader::SystemBuffer,
         1024 * 1024},
    };
    for (const TClientKind& kind : kinds) {
        SCOPED_TRACE(kind.Name);
        TPacedReader reader(server.Port(), Request + kind.More, expected, kind.ReceiveBuffer);
        if (kind.Pace != 0) {
            reader.ReadAtPace(expected.size(), kind.Pace);
        }
        reader.ReadToEnd();
        EXPECT_EQ(reader.Fault(), "");
    }
}
