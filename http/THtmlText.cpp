#include "http/THtmlText.h"

#include <algorithm>
#include <cstddef>

namespace {

// The first CR or LF at or after `from`, or the size when there is none. A plain scan:
// find_first_of("\r\n") looks each byte up in the set with a call of its own, which made this
// the largest cost of serving a page.
std::size_t FindLineBreak(std::string_view bytes, std::size_t from) {
    const auto found = std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                                    [](char byte) { return byte == '\r' || byte == '\n'; });
    return static_cast<std::size_t>(found - bytes.begin());
}

std::string JoinLinesWithCrLf(std::string_view bytes) {
    std::string text;
    // Most files have LF line ends; this leaves room for one CR per line without regrowing.
    text.reserve(bytes.size() + bytes.size() / 16 + 2);
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t lineEnd = FindLineBreak(bytes, i);
        text.append(bytes.substr(i, lineEnd - i));
        if (lineEnd == bytes.size()) {
            break;
        }
        text += "\r\n";
        i = lineEnd + 1;
        // CR LF is one line end; CR CR LF are two.
        if (bytes[lineEnd] == '\r' && i < bytes.size() && bytes[i] == '\n') {
            ++i;
        }
    }
    // A last line without a line break still ends with one.
    if (!bytes.empty() && bytes.back() != '\r' && bytes.back() != '\n') {
        text += "\r\n";
    }
    return text;
}

} // namespace

std::string HtmlTextOf(std::string_view fileBytes) {
    const auto nul = fileBytes.find('\0');
    std::string text = JoinLinesWithCrLf(fileBytes.substr(0, nul));
    if (text.empty() || static_cast<unsigned char>(text.front()) != 0xEF) {
        return text;
    }
    // The second and third bytes are not looked at: whatever follows 0xEF goes with it.
    const std::size_t markLength = std::min<std::size_t>(3, text.size());
    return text.substr(markLength, MaxHtmlTextAfterMark);
}
