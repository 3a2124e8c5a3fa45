#include "http/TRequestPath.h"

#include <algorithm>

bool IsGetLine(std::string_view line) {
    return line.starts_with("GET");
}

std::string RequestPathOf(std::string_view getLine) {
    // Positions counted from 1, as the rule is stated: the path starts at character 5 and is
    // p - 6 characters long, where p is the position of the first "HTTP" (0 when there is none).
    const auto found = getLine.find("HTTP");
    const long p = found == std::string_view::npos ? 0 : static_cast<long>(found) + 1;
    const long length = p - 6;
    constexpr std::size_t start = 4;
    if (length <= 0 || start >= getLine.size()) {
        return {};
    }
    return std::string(getLine.substr(start, static_cast<std::size_t>(length)));
}

bool IsTrainingDataPath(std::string_view path) {
    return path.find(".mc") != std::string_view::npos;
}

namespace {

bool IsDotsOnly(std::string_view segment) {
    return segment.size() >= 2 && std::ranges::all_of(segment, [](char c) { return c == '.'; });
}

} // namespace

bool IsTurnedAwayPath(std::string_view path) {
    if (path.empty() || path.front() != '/') {
        return true;
    }
    // A NUL byte would end the file name early when it is handed to the system, so the checks
    // below would look at a different name than the one opened.
    if (path.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) {
        return true;
    }
    std::size_t begin = 1;
    while (begin <= path.size()) {
        const auto end = std::min(path.find('/', begin), path.size());
        if (IsDotsOnly(path.substr(begin, end - begin))) {
            return true;
        }
        begin = end + 1;
    }
    return false;
}
