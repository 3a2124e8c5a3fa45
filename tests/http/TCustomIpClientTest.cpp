#include "http/TCustomIpClient.h"

#include "http/TFileStream.h"
#include "http/TSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

const std::string CRLF = "\r\n";

// Two connected local sockets: the connection object gets `Near`, the test plays the peer on
// `Far`. With SOCK_SEQPACKET every send arrives as one message, so tests see how bytes were
// handed to the system and can feed a reader in pieces of their choosing.
struct TSocketPair {
    explicit TSocketPair(int type) {
        int handles[2];
        if (::socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, handles) != 0) {
            throw std::system_error(errno, std::generic_category(), "socketpair");
        }
        Near = TSocket(handles[0]);
        Far = TSocket(handles[1]);
    }

    void SendFromFar(const std::string& bytes) const {
        ASSERT_EQ(::send(Far.Handle(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }

    // The next message or stream piece that arrived at the far end; empty at the end.
    std::string ReceiveAtFar() const {
        pollfd entry{Far.Handle(), POLLIN, 0};
        if (::poll(&entry, 1, 30'000) != 1) {
            ADD_FAILURE() << "nothing arrived within 30 s";
            return {};
        }
        std::string buffer(64 * 1024, '\0');
        const ssize_t count = ::recv(Far.Handle(), buffer.data(), buffer.size(), 0);
        buffer.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
        return buffer;
    }

    TSocket Near;
    TSocket Far;
};

// A TCP connection on loopback: `Near` is the accepted side, for the connection object; `Far`
// the peer's. What only TCP does (segments, resets) needs it.
struct TTcpPair {
    TTcpPair() {
        const TSocket listening(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        Far = TSocket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (::bind(listening.Handle(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listening.Handle(), 1) != 0 ||
            ::getsockname(listening.Handle(), reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
            ::connect(Far.Handle(), reinterpret_cast<sockaddr*>(&address), size) != 0) {
            throw std::system_error(errno, std::generic_category(), "loopback connection");
        }
        Near = TSocket(::accept4(listening.Handle(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!Near.Valid()) {
            throw std::system_error(errno, std::generic_category(), "accept");
        }
    }

    // Everything that arrives at the far end until the near end closes.
    std::string ReadAllAtFar() const {
        std::string received;
        char buffer[64 * 1024];
        for (;;) {
            pollfd entry{Far.Handle(), POLLIN, 0};
            if (::poll(&entry, 1, 30'000) != 1) {
                ADD_FAILURE() << "the near end neither sent nor closed within 30 s";
                return received;
            }
            const ssize_t count = ::recv(Far.Handle(), buffer, sizeof buffer, 0);
            if (count <= 0) {
                return received;
            }
            received.append(buffer, static_cast<std::size_t>(count));
        }
    }

    // How the far end saw the connection end, once the near end has closed: true for a reset,
    // false for an orderly end. What arrived before is dropped.
    bool EndedWithResetAtFar() const {
        char buffer[64 * 1024];
        for (;;) {
            pollfd entry{Far.Handle(), POLLIN, 0};
            if (::poll(&entry, 1, 30'000) != 1) {
                ADD_FAILURE() << "the near end neither sent nor closed within 30 s";
                return false;
            }
            const ssize_t count = ::recv(Far.Handle(), buffer, sizeof buffer, 0);
            if (count == 0) {
                return false;
            }
            if (count < 0 && errno != EINTR) {
                return errno == ECONNRESET;
            }
        }
    }

    TSocket Near;
    TSocket Far;
};

// ReadLine that is expected to return while the peer keeps the connection open and silent.
// Should it wait for the peer instead, the far end is closed after a generous time so the test
// fails instead of hanging.
std::string ReadLineWithoutWaiting(TCustomIpClient& client, TSocketPair& pair) {
    auto line = std::async(std::launch::async, [&client] { return client.ReadLine(CRLF); });
    if (line.wait_for(30s) != std::future_status::ready) {
        ADD_FAILURE() << "ReadLine waited for the peer";
        pair.Far.Shutdown(SHUT_RDWR);
    }
    return line.get();
}

// A file in the temporary folder, removed again at the end of the test.
class TTempFile {
public:
    explicit TTempFile(const std::string& content) {
        char pattern[] = "/tmp/quorvane-client-XXXXXX";
        const int handle = ::mkstemp(pattern);
        if (handle < 0) {
            throw std::system_error(errno, std::generic_category(), "mkstemp");
        }
        FPath = pattern;
        const bool written =
            ::write(handle, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        ::close(handle);
        if (!written) {
            throw std::system_error(errno, std::generic_category(), "write");
        }
    }
    ~TTempFile() { ::unlink(FPath.c_str()); }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

std::string Pattern(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t index = 0; index < size; ++index) {
        text[index] = static_cast<char>('a' + index % 26);
    }
    return text;
}

struct TReadCase {
    const char* Name;
    std::vector<std::string> Pieces;
    std::vector<std::string> Lines;
};

} // namespace

TEST(TCustomIpClientTest, ReadLineSplitsAtCrLfWhateverPiecesTheBytesArriveIn) {
    const std::vector<TReadCase> cases = {
        {"request head",
         {"GET / HTTP/1.1\r\n", "Host: x\r\n", "\r\n"},
         {"GET / HTTP/1.1", "Host: x", ""}},
        {"lone LF and lone CR are data", {"a\nb\rc\r\n"}, {"a\nb\rc"}},
        {"bytes after a separator stay for the next call",
         {"one\r\ntwo\r\nthr", "ee\r\n"},
         {"one", "two", "three"}},
        {"separator split between two pieces", {"ab\r", "\ncd\r\n"}, {"ab", "cd"}},
        {"CR at the end of a piece without LF", {"ab\r", "x\r\n"}, {"ab\rx"}},
        {"peer closes in the middle of a line", {"abc\r\ndef"}, {"abc", "def"}},
        {"peer closes right after a separator", {"abc\r\n"}, {"abc", ""}},
        {"peer closes without sending", {}, {""}},
        {"bytes are not decoded", {"%41\xff\0z\r\n"s}, {"%41\xff\0z"s}},
    };
    for (const auto& [name, pieces, lines] : cases) {
        SCOPED_TRACE(name);
        TSocketPair pair(SOCK_SEQPACKET);
        for (const auto& piece : pieces) {
            pair.SendFromFar(piece);
        }
        pair.Far.Shutdown(SHUT_WR);
        TCustomIpClient client(std::move(pair.Near));
        for (const auto& line : lines) {
            EXPECT_EQ(client.ReadLine(CRLF), line);
        }
        // After the peer's close every call gives an empty text at once.
        EXPECT_EQ(client.ReadLine(CRLF), "");
        EXPECT_EQ(client.ReadLine(CRLF), "");
        EXPECT_TRUE(client.Connected()) << "only Close clears the connected flag";
    }
}

TEST(TCustomIpClientTest, LongLineEndsReadingWithTheBytesUpToTheLimit) {
    TReadLimits limits;
    limits.MaxLineBytes = 8;
    {
        SCOPED_TRACE("the too long line is complete");
        TSocketPair pair(SOCK_STREAM);
        pair.SendFromFar("12345678\r\n123456789\r\nafter\r\n");
        TCustomIpClient client(std::move(pair.Near), limits);
        EXPECT_EQ(client.ReadLine(CRLF), "12345678");
        EXPECT_EQ(client.ReadLine(CRLF), "12345678");
        EXPECT_EQ(client.ReadLine(CRLF), "") << "reading has ended";
    }
    {
        SCOPED_TRACE("the peer keeps sending without a separator");
        TSocketPair pair(SOCK_STREAM);
        pair.SendFromFar("1234567890123");
        TCustomIpClient client(std::move(pair.Near), limits);
        EXPECT_EQ(ReadLineWithoutWaiting(client, pair), "12345678");
        pair.SendFromFar("\r\nmore\r\n");
        EXPECT_EQ(client.ReadLine(CRLF), "");
    }
}

TEST(TCustomIpClientTest, HeadLimitCountsEveryByteOfTheConnection) {
    TReadLimits limits;
    limits.MaxHeadBytes = 20;
    {
        SCOPED_TRACE("a head of exactly the limit is read whole");
        TSocketPair pair(SOCK_STREAM);
        pair.SendFromFar("line-one\r\nline-two\r\n");
        TCustomIpClient client(std::move(pair.Near), limits);
        EXPECT_EQ(client.ReadLine(CRLF), "line-one");
        EXPECT_EQ(client.ReadLine(CRLF), "line-two");
    }
    {
        SCOPED_TRACE("bytes beyond the limit are never read");
        TSocketPair pair(SOCK_STREAM);
        pair.SendFromFar("line-one\r\nline-tw\r\nline-three\r\n");
        TCustomIpClient client(std::move(pair.Near), limits);
        EXPECT_EQ(client.ReadLine(CRLF), "line-one");
        EXPECT_EQ(client.ReadLine(CRLF), "line-tw");
        EXPECT_EQ(ReadLineWithoutWaiting(client, pair), "l");
        EXPECT_EQ(client.ReadLine(CRLF), "");
    }
}

TEST(TCustomIpClientTest, HeadTimeoutEndsReadingWithTheBytesGathered) {
    TReadLimits limits;
    limits.HeadTimeout = 200ms;
    TSocketPair pair(SOCK_STREAM);
    TCustomIpClient client(std::move(pair.Near), limits);
    pair.SendFromFar("GET /");
    // The peer stays connected and silent; only the time limit can end this call.
    EXPECT_EQ(client.ReadLine(CRLF), "GET /");
    pair.SendFromFar(" HTTP/1.1\r\n\r\n");
    EXPECT_EQ(client.ReadLine(CRLF), "") << "reading has ended for good";
    EXPECT_TRUE(client.Connected());
}

// Packing changes how the system forms segments, never the send calls: with and without it,
// each call still hands over exactly one piece.
class TSendCallsTest : public ::testing::TestWithParam<bool> {
protected:
    void PackOrNot(TCustomIpClient& client) const {
        if (GetParam()) {
            client.PackUntilClose();
        }
    }
};

INSTANTIATE_TEST_SUITE_P(PackedOrNot, TSendCallsTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Packed" : "Plain"; });

TEST_P(TSendCallsTest, SendLineHandsTextAndSeparatorOverAsOnePiece) {
    TSocketPair pair(SOCK_SEQPACKET);
    TCustomIpClient client(std::move(pair.Near));
    PackOrNot(client);
    EXPECT_TRUE(client.SendLine("HTTP/1.1 200 OK", CRLF));
    EXPECT_TRUE(client.SendLine("", CRLF));
    EXPECT_EQ(pair.ReceiveAtFar(), "HTTP/1.1 200 OK\r\n");
    EXPECT_EQ(pair.ReceiveAtFar(), "\r\n");
}

TEST_P(TSendCallsTest, SendHandsTheBytesOverAsOnePiece) {
    TSocketPair pair(SOCK_SEQPACKET);
    TCustomIpClient client(std::move(pair.Near));
    PackOrNot(client);
    EXPECT_TRUE(client.Send("Strecke;1,00\r\nPuls;92\r\n\r\n"));
    EXPECT_EQ(pair.ReceiveAtFar(), "Strecke;1,00\r\nPuls;92\r\n\r\n");
}

TEST_P(TSendCallsTest, SendPiecesHandsAllPiecesOverAsOnePieceInTheirOrder) {
    TSocketPair pair(SOCK_SEQPACKET);
    TCustomIpClient client(std::move(pair.Near));
    PackOrNot(client);
    EXPECT_TRUE(client.SendPieces({"HTTP/1.1 200 OK\r\n\r\n", "", "<p>Text</p>", CRLF}));
    EXPECT_EQ(pair.ReceiveAtFar(), "HTTP/1.1 200 OK\r\n\r\n<p>Text</p>\r\n");
    // More pieces than one call takes: nothing lost, nothing reordered.
    EXPECT_TRUE(client.SendPieces({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    const std::string first = pair.ReceiveAtFar();
    EXPECT_EQ(first + pair.ReceiveAtFar(), "12345678910");
}

TEST_P(TSendCallsTest, SendStreamBytesSendsEachChunkOfAtMost512BytesInASendOfItsOwn) {
    const std::string content = Pattern(1025);
    const TTempFile file(content);
    {
        SCOPED_TRACE("whole file");
        TSocketPair pair(SOCK_SEQPACKET);
        TCustomIpClient client(std::move(pair.Near));
        PackOrNot(client);
        TFileStream stream(file.Path());
        EXPECT_TRUE(client.SendStreamBytes(stream));
        EXPECT_EQ(pair.ReceiveAtFar(), content.substr(0, 512));
        EXPECT_EQ(pair.ReceiveAtFar(), content.substr(512, 512));
        EXPECT_EQ(pair.ReceiveAtFar(), content.substr(1024));
    }
    {
        SCOPED_TRACE("from the stream's current position");
        TSocketPair pair(SOCK_SEQPACKET);
        TCustomIpClient client(std::move(pair.Near));
        PackOrNot(client);
        TFileStream stream(file.Path());
        char skipped[10];
        ASSERT_EQ(stream.Read(skipped, sizeof skipped), sizeof skipped);
        EXPECT_TRUE(client.SendStreamBytes(stream));
        EXPECT_EQ(pair.ReceiveAtFar(), content.substr(10, 512));
        EXPECT_EQ(pair.ReceiveAtFar(), content.substr(522));
    }
    {
        // The file is read from the system in larger blocks; their ends must not show.
        SCOPED_TRACE("a file of many chunks");
        const std::string large = Pattern(200 * 512 + 300);
        const TTempFile largeFile(large);
        TSocketPair pair(SOCK_SEQPACKET);
        TCustomIpClient client(std::move(pair.Near));
        PackOrNot(client);
        TFileStream stream(largeFile.Path());
        auto sent = std::async(std::launch::async, [&] { return client.SendStreamBytes(stream); });
        for (std::size_t offset = 0; offset < large.size(); offset += 512) {
            ASSERT_EQ(pair.ReceiveAtFar(), large.substr(offset, 512)) << "at " << offset;
        }
        EXPECT_TRUE(sent.get());
    }
    {
        SCOPED_TRACE("empty file");
        const TTempFile empty("");
        TSocketPair pair(SOCK_SEQPACKET);
        TCustomIpClient client(std::move(pair.Near));
        PackOrNot(client);
        TFileStream stream(empty.Path());
        EXPECT_TRUE(client.SendStreamBytes(stream));
        client.Close();
        EXPECT_EQ(pair.ReceiveAtFar(), "") << "nothing but the close";
    }
}

TEST(TCustomIpClientTest, SendingToAPeerThatIsGoneFailsQuietlyAndForGood) {
    // A SIGPIPE here would end the whole test program.
    const TTempFile file(Pattern(2000));
    TSocketPair pair(SOCK_STREAM);
    TCustomIpClient client(std::move(pair.Near));
    pair.Far.Close();
    EXPECT_FALSE(client.SendLine("HTTP/1.1 200 OK", CRLF));
    EXPECT_FALSE(client.SendLine("", CRLF));
    TFileStream stream(file.Path());
    EXPECT_FALSE(client.SendStreamBytes(stream));
    EXPECT_TRUE(client.Connected());
}

TEST(TCustomIpClientTest, SendingAfterTheTcpPeerResetFailsWithoutSignal) {
    TTcpPair pair;
    const linger abort{1, 0};
    ASSERT_EQ(::setsockopt(pair.Far.Handle(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
    pair.Far.Close();
    pollfd entry{pair.Near.Handle(), POLLIN, 0};
    ASSERT_EQ(::poll(&entry, 1, 30'000), 1) << "the reset did not arrive";

    TCustomIpClient client(std::move(pair.Near));
    EXPECT_FALSE(client.SendLine("HTTP/1.1 200 OK", CRLF));
    EXPECT_EQ(client.ReadLine(CRLF), "");
}

// Pieces held back for the next send must all go out with the close: a large line that the
// system takes in several parts, chunks of a file, and the last piece right before the close,
// also when the close has to wait for a peer that sent more than was read.
TEST(TCustomIpClientTest, PackedAnswerArrivesWholeWithTheClose) {
    const std::string content = Pattern(1025);
    const TTempFile file(content);
    const std::string bigLine = Pattern(3 * 1024 * 1024 + 7);
    for (const bool peerSentMore : {false, true}) {
        SCOPED_TRACE(peerSentMore ? "peer sent more than was read" : "plain request");
        TTcpPair pair;
        if (peerSentMore) {
            ASSERT_EQ(::send(pair.Far.Handle(), "extra", 5, MSG_NOSIGNAL), 5);
        }
        auto received = std::async(std::launch::async, [&pair] { return pair.ReadAllAtFar(); });
        TCustomIpClient client(std::move(pair.Near));
        client.PackUntilClose();
        EXPECT_TRUE(client.SendLine("HTTP/1.1 200 OK", CRLF));
        EXPECT_TRUE(client.SendLine("", CRLF));
        TFileStream stream(file.Path());
        EXPECT_TRUE(client.SendStreamBytes(stream));
        EXPECT_TRUE(client.SendLine(bigLine, CRLF));
        EXPECT_TRUE(client.SendLine("last", CRLF));
        client.Close();
        EXPECT_EQ(received.get(), "HTTP/1.1 200 OK\r\n\r\n" + content + bigLine + "\r\nlast\r\n");
    }
}

// Without TCP the system does not tell whether the peer still answers, so a peer that has taken
// nothing for the limit counts as gone.
TEST(TCustomIpClientTest, SendFailsWhenAPeerThatIsNoTcpPeerStopsReading) {
    TSocketPair pair(SOCK_STREAM);
    TCustomIpClient client(std::move(pair.Near), TReadLimits{}, 200ms);
    // Far more than the socket buffers hold, and the far end never reads.
    EXPECT_FALSE(client.SendLine(std::string(8 * 1024 * 1024, 'x'), CRLF));
    EXPECT_FALSE(client.SendLine("", CRLF)) << "a failed connection stays failed for sending";
    EXPECT_TRUE(client.Connected());
}

// The answers carry no length: only a reset tells the peer that what it got is not all.
TEST(TCustomIpClientTest, AnAnswerCutShortEndsWithAResetAndAWholeOneInOrder) {
    // Far more than the buffers of a peer that does not read hold.
    const std::string large(8 * 1024 * 1024, 'x');
    struct TCase {
        const char* Name;
        std::function<void(TCustomIpClient&)> Answer;
        bool Reset;
    };
    const std::vector<TCase> cases = {
        {"whole answer", [](TCustomIpClient& client) { client.SendLine("whole", CRLF); }, false},
        {"nothing sent", [](TCustomIpClient&) {}, false},
        {"cut short before the first byte", [](TCustomIpClient& client) { client.CutShort(); },
         false},
        {"cut short after the first bytes",
         [](TCustomIpClient& client) {
             client.SendLine("begun", CRLF);
             client.CutShort();
         },
         true},
        {"aborted from another thread during a send",
         [&](TCustomIpClient& client) {
             auto sent =
                 std::async(std::launch::async, [&] { return client.SendLine(large, CRLF); });
             client.Abort();
             EXPECT_FALSE(sent.get());
         },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTcpPair pair;
        // Abort must not need the send limit. A send that fails because the peer is gone ends
        // with a reset too, which only a peer in a network of its own can show
        // (tests/reliability/TSlowReadersTest.cpp).
        TCustomIpClient client(std::move(pair.Near), TReadLimits{}, 1h);
        client.PackUntilClose();
        c.Answer(client);
        client.Close();
        EXPECT_EQ(pair.EndedWithResetAtFar(), c.Reset);
    }
}

TEST(TCustomIpClientTest, CloseEndsTheConnectionOnceAndClearsTheFlag) {
    TSocketPair pair(SOCK_STREAM);
    pair.SendFromFar("unread\r\n");
    TCustomIpClient client(std::move(pair.Near));
    EXPECT_TRUE(client.SendLine("bye", CRLF));
    client.Close();
    EXPECT_FALSE(client.Connected());
    client.Close();
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(client.ReadLine(CRLF), "");
    EXPECT_FALSE(client.SendLine("late", CRLF));
    EXPECT_EQ(pair.ReceiveAtFar(), "bye\r\n");
    EXPECT_EQ(pair.ReceiveAtFar(), "") << "the far end sees the close";
}

TEST(TCustomIpClientTest, TheHeadIsAwaitedUntilItsEmptyLineOrTheEndOfReading) {
    TSocketPair pair(SOCK_STREAM);
    pair.SendFromFar("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    TCustomIpClient client(std::move(pair.Near));
    EXPECT_TRUE(client.Progress().AwaitingHead());
    EXPECT_EQ(client.ReadLine(CRLF), "GET / HTTP/1.1");
    EXPECT_EQ(client.ReadLine(CRLF), "Host: x");
    EXPECT_TRUE(client.Progress().AwaitingHead());
    EXPECT_EQ(client.ReadLine(CRLF), "");
    EXPECT_FALSE(client.Progress().AwaitingHead());
    EXPECT_EQ(client.Progress().LastStep(), std::nullopt);
    EXPECT_TRUE(client.SendLine("answer", CRLF));
    EXPECT_NE(client.Progress().LastStep(), std::nullopt) << "sending begins the answer";
}

TEST(TCustomIpClientTest, StopReadingFromAnotherThreadEndsAWaitingReadButNotSending) {
    TSocketPair pair(SOCK_STREAM);
    pair.SendFromFar("GET / HT");
    TReadLimits limits;
    limits.HeadTimeout = 1h;
    TCustomIpClient client(std::move(pair.Near), limits);
    auto line = std::async(std::launch::async, [&client] { return client.ReadLine(CRLF); });
    client.StopReading();
    if (line.wait_for(30s) != std::future_status::ready) {
        ADD_FAILURE() << "the read went on waiting";
        pair.Far.Shutdown(SHUT_WR);
    }
    EXPECT_EQ(line.get(), "GET / HT") << "what had arrived";
    EXPECT_FALSE(client.Progress().AwaitingHead());
    EXPECT_EQ(client.ReadLine(CRLF), "");
    EXPECT_TRUE(client.SendLine("answer", CRLF));
    EXPECT_EQ(pair.ReceiveAtFar(), "answer\r\n");
    client.Close();
    client.StopReading();
}
