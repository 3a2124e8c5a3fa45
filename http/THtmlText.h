#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The most text bytes an ".html" file sends after a leading byte-order mark has been dropped.
inline constexpr std::size_t MaxHtmlTextAfterMark = 2'000'000;

// The text that an ".html" file is sent as: its bytes up to the first NUL, split into lines at
// CR LF, a lone CR or a lone LF, and joined again with CR LF after every line, the last included.
// When that text begins with the byte 0xEF, its first three bytes are dropped as a byte-order mark
// and at most MaxHtmlTextAfterMark bytes of the rest are kept. Pure. Thread safe.
std::string HtmlTextOf(std::string_view fileBytes);
