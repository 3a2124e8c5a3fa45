// The text form of ".html" files, against a plain restatement of its rules: the bytes up to the
// first NUL, every CR LF, lone CR and lone LF made one CR LF, a CR LF after the last line, and
// after a leading 0xEF three bytes dropped and the rest capped. The converter that works while
// the file is read must give the same text however the file is cut into pieces.

#include "fuzz/FuzzRequire.h"
#include "http/THtmlText.h"
#include "http/THtmlTextConverter.h"

#include <algorithm>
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

// The text of `bytes` fed to a converter in pieces of the lengths that `nextLength` gives.
template <typename TLength>
std::string ConvertInPieces(std::string_view bytes, TLength nextLength) {
    THtmlTextConverter converter;
    std::string text;
    while (!bytes.empty()) {
        const std::size_t length = std::min(nextLength(), bytes.size());
        converter.Convert(bytes.substr(0, length), text);
        bytes.remove_prefix(length);
    }
    converter.Finish(text);
    return text;
}

// Piece lengths that follow from the input, so that a run can be repeated, and that change with
// every mutation of it: empty pieces, single bytes and longer runs.
class TPieceLengths {
public:
    explicit TPieceLengths(std::string_view bytes) {
        for (const char byte : bytes) {
            FState = (FState ^ static_cast<unsigned char>(byte)) * 0x100000001B3ull;
        }
        // The shifts below would keep a zero state at zero, and give empty pieces for ever.
        FState |= 1;
    }
    std::size_t operator()() {
        FState ^= FState << 13;
        FState ^= FState >> 7;
        FState ^= FState << 17;
        const std::size_t kind = FState % 4;
        return kind == 0 ? 0 : kind == 1 ? 1 : (FState >> 8) % 64;
    }

private:
    std::uint64_t FState = 0xCBF29CE484222325ull;
};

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

    Require(ConvertInPieces(bytes, [&] { return bytes.size(); }) == text,
            "converting in one piece gives the same text");
    Require(ConvertInPieces(bytes, [] { return std::size_t{1}; }) == text,
            "converting byte by byte gives the same text");
    Require(ConvertInPieces(bytes, TPieceLengths(bytes)) == text,
            "converting in pieces of any length gives the same text");
    return 0;
}
