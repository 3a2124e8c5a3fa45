// The request head reader as a peer drives it: the input arrives over a connected socket whose far
// end is closed once the bytes are written, and is read with the head limits that the first byte
// picks, small ones included, so that cut lines and cut heads are reached too.

#include "fuzz/FuzzRequire.h"
#include "http/TCustomIpClient.h"
#include "http/TReadLimits.h"
#include "http/TRequestPath.h"
#include "http/TRequestReader.h"
#include "http/TSocket.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <utility>
#include <vector>

namespace {

// Within what one socket buffer takes, so that writing never waits for the reader.
constexpr std::size_t MaxInputBytes = 64 * 1024;

TReadLimits LimitsFrom(std::uint8_t choice) {
    static constexpr std::size_t LineLimits[] = {8, 64, 1024, 64 * 1024};
    static constexpr std::size_t HeadLimits[] = {16, 256, 4096, 256 * 1024};
    TReadLimits limits;
    limits.MaxLineBytes = LineLimits[choice & 3];
    limits.MaxHeadBytes = HeadLimits[(choice >> 2) & 3];
    return limits;
}

// A connection whose peer has sent `bytes` and closed.
TCustomIpClient ConnectionThatSent(std::string_view bytes, const TReadLimits& limits) {
    int ends[2];
    Require(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0, "socketpair");
    TSocket reading(ends[0]);
    TSocket writing(ends[1]);
    while (!bytes.empty()) {
        const ssize_t sent = ::send(writing.Handle(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        Require(sent > 0 || errno == EINTR, "the input fits the socket buffer");
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }
    return TCustomIpClient(std::move(reading), limits);
}

std::size_t CountOf(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// What the reader must log and return when no limit is reached: the lines up to the first empty
// one, or all of them when the peer closed before it, and the path of the last GET line.
std::vector<std::string> ExpectedLog(std::string_view bytes) {
    std::vector<std::string> logged;
    for (std::size_t begin = 0;;) {
        const auto end = bytes.find("\r\n", begin);
        const std::string_view line = bytes.substr(
            begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
        if (IsGetLine(line)) {
            logged.push_back("Pfad: " + RequestPathOf(line));
        }
        if (line.empty() || end == std::string_view::npos) {
            return logged;
        }
        begin = end + 2;
    }
}

void CheckRequestPath(std::string_view bytes, const TReadLimits& limits) {
    TCustomIpClient client = ConnectionThatSent(bytes, limits);
    std::vector<std::string> logged;
    const std::string path = ReadRequestPath(client, [&](const std::string& text, int severity) {
        Require(severity == 0, "a path is logged with severity 0");
        logged.push_back(text);
    });

    for (const auto& line : logged) {
        Require(line.starts_with("Pfad: "), "every logged line is a path line");
    }
    Require(path == (logged.empty() ? "" : logged.back().substr(6)),
            "the path is the one of the last GET line logged");
    Require(logged.size() <= CountOf(bytes, "GET"), "only GET lines are logged");
    Require(path.size() <= limits.MaxLineBytes, "no path is longer than a line may be");
    Require(bytes.substr(0, limits.MaxHeadBytes).find(path) != std::string_view::npos,
            "the path was sent within the head limit");
    if (bytes.size() <= limits.MaxLineBytes && bytes.size() < limits.MaxHeadBytes) {
        Require(logged == ExpectedLog(bytes), "without limits every GET line is logged in turn");
    }
}

void CheckLines(std::string_view bytes, const TReadLimits& limits) {
    TCustomIpClient client = ConnectionThatSent(bytes, limits);
    const std::size_t separators = CountOf(bytes, "\r\n");
    std::string joined;
    std::size_t lineBytes = 0;
    // One more call than there are lines: after the peer has closed, reading gives "".
    for (std::size_t i = 0; i <= separators + 1; ++i) {
        const std::string line = client.ReadLine("\r\n");
        Require(line.size() <= limits.MaxLineBytes, "no line is longer than the limit");
        Require(line.find("\r\n") == std::string::npos, "a line holds no separator");
        Require(bytes.find(line) != std::string_view::npos, "a line is part of what was sent");
        lineBytes += line.size();
        joined += (i == 0 ? "" : "\r\n") + line;
    }
    Require(lineBytes <= limits.MaxHeadBytes, "no more bytes are read than the head limit");
    if (bytes.size() <= limits.MaxLineBytes && bytes.size() < limits.MaxHeadBytes) {
        Require(joined == std::string(bytes) + "\r\n",
                "without limits the lines are what was sent, split at every separator");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > MaxInputBytes) {
        return -1;
    }
    const TReadLimits limits = LimitsFrom(data[0]);
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 0x10) != 0) {
        CheckLines(bytes, limits);
    } else {
        CheckRequestPath(bytes, limits);
    }
    return 0;
}
