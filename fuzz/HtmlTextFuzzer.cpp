// The text form of ".html" files, against a plain restatement of its rules: the bytes up to the
// first NUL, every CR LF, lone CR and lone LF made one CR LF, a CR LF after the last line, and
// after a leading 0xEF three bytes dropped and the rest capped.

#include "fuzz/FuzzRequire.h"
#include "http/THtmlText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

std::string Normalised(std::string_view bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
            text += "\r\n";
        } else {
            text += bytes[i];
        }
    }
    if (!text.empty() && !text.ends_with("\r\n")) {
        text += "\r\n";
    }
    return text;
}

// CR only before LF and LF only after CR.
bool HasOnlyCrLfBreaks(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) {
            return false;
        }
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = HtmlTextOf(bytes);

    std::string expected = Normalised(bytes.substr(0, bytes.find('\0')));
    const bool markDropped = !expected.empty() && static_cast<unsigned char>(expected[0]) == 0xEF;
    if (markDropped) {
        expected = expected.substr(3, MaxHtmlTextAfterMark);
    }
    Require(text == expected, "the text follows the rules for .html files");
    Require(text.find('\0') == std::string::npos, "the text holds no NUL");
    // Dropping three bytes without looking at them may split a CR LF; nothing else may leave a
    // lone line break.
    Require(markDropped || HasOnlyCrLfBreaks(text), "every line ends with CR LF");
    Require(markDropped || text.empty() || text.ends_with("\r\n"), "the last line ends too");
    Require(text.size() <= 2 * bytes.size() + 2,
            "a line break grows to two bytes at most, and the last line gains one");
    return 0;
}
