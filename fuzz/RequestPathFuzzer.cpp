// The rules that take the request path from a GET line and that sort paths, against what they
// must guarantee whatever a client sends.

#include "fuzz/FuzzRequire.h"
#include "http/TRequestPath.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

bool HasDotsOnlySegment(std::string_view path) {
    std::size_t begin = 0;
    while (begin <= path.size()) {
        auto end = path.find('/', begin);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view segment = path.substr(begin, end - begin);
        if (segment.size() >= 2 && segment.find_first_not_of('.') == std::string_view::npos) {
            return true;
        }
        begin = end + 1;
    }
    return false;
}

void CheckGetLine(std::string_view line) {
    Require(IsGetLine(line) == (line.size() >= 3 && line.substr(0, 3) == "GET"),
            "IsGetLine is true exactly for lines that begin with GET");
}

void CheckRequestPath(std::string_view line) {
    const std::string path = RequestPathOf(line);
    const auto http = line.find("HTTP");
    if (path.empty()) {
        // p - 6 <= 0 for the 1-based position p of the first "HTTP", or no "HTTP" at all.
        Require(http == std::string_view::npos || http <= 5,
                "the path is empty only when there is no HTTP or it comes too early");
        return;
    }
    Require(line.substr(4, path.size()) == path, "the path is taken from the 5th character on");
    Require(http == 4 + path.size() + 1, "the path ends two characters before the first HTTP");
}

void CheckTurnedAway(std::string_view path) {
    const bool expected = path.empty() || path.front() != '/' ||
                          path.find_first_of(std::string_view("\\:\0", 3)) != path.npos ||
                          HasDotsOnlySegment(path);
    Require(IsTurnedAwayPath(path) == expected,
            "a path is turned away exactly when it is empty, relative, or holds a backslash, a "
            "colon, a NUL or a segment of dots only");
    if (!IsTurnedAwayPath(path)) {
        // However the system resolves the name, it stays below the document root.
        const auto joined =
            std::filesystem::path("/root" + std::string(path)).lexically_normal().string();
        Require(joined == "/root" || joined.starts_with("/root/"),
                "a path that is not turned away names nothing outside the document root");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckGetLine(bytes);
    CheckRequestPath(bytes);
    CheckTurnedAway(bytes);
    CheckTurnedAway(RequestPathOf(bytes));
    Require(IsTrainingDataPath(bytes) == (bytes.find(".mc") != std::string_view::npos),
            "training data paths are those that hold .mc");
    return 0;
}
