/*
 * Measures, cuts and wraps UTF-8 text by counting only the bytes that begin a character, so a
 * two-byte letter such as ü takes one column towards a limit.
 */
#include "app/TTerminalText.h"

namespace {

bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

std::size_t Columns(const std::string& text) {
    std::size_t columns = 0;
    for (const char byte : text) {
        if (!IsContinuation(byte)) {
            ++columns;
        }
    }
    return columns;
}

std::string Shortened(const std::string& text, std::size_t columns) {
    if (Columns(text) <= columns) {
        return text;
    }
    const std::size_t kept = columns == 0 ? 0 : columns - 1;
    std::size_t characters = 0;
    std::size_t end = 0;
    for (; end < text.size(); ++end) {
        // Stops at the first byte of the character after the kept ones, so none is cut in half:
        // with columns 5, four stay and the fifth ends the loop.
        if (!IsContinuation(text[end]) && characters++ == kept) {
            break;
        }
    }
    return text.substr(0, end) + "…";
}

std::string WrappedList(const std::string& lead, const std::vector<std::string>& items) {
    const std::string indent(Columns(lead), ' ');
    std::string text = lead;
    std::size_t lineColumns = Columns(lead);
    for (std::size_t index = 0; index < items.size(); ++index) {
        const bool last = index + 1 == items.size();
        // The comma stays with its item, at the end of the line.
        const std::string piece = items[index] + (last ? "" : ",");
        const std::size_t needed = (index == 0 ? 0 : 1) + Columns(piece);
        // The first item stays beside the lead even when too long; a line of exactly 80 columns
        // still fits.
        if (index > 0 && lineColumns + needed > TerminalColumns) {
            text += "\n" + indent + piece;
            lineColumns = indent.size() + Columns(piece);
            continue;
        }
        text += (index == 0 ? "" : " ") + piece;
        lineColumns += needed;
    }
    return text;
}
