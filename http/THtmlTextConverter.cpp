#include "http/THtmlTextConverter.h"

#include "http/THtmlText.h"

#include <algorithm>

namespace {

// The first CR, LF or NUL at or after `from`, or the size when there is none.
std::size_t FindSpecialByte(std::string_view bytes, std::size_t from) {
    const auto found =
        std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                     [](char byte) { return byte == '\r' || byte == '\n' || byte == '\0'; });
    return static_cast<std::size_t>(found - bytes.begin());
}

} // namespace

void THtmlTextConverter::Convert(std::string_view bytes, std::string& text) {
    std::size_t i = 0;
    while (i < bytes.size() && !Done()) {
        if (FPendingCr) {
            FPendingCr = false;
            // CR LF is one line end; CR CR LF are two.
            if (bytes[i] == '\n') {
                ++i;
                continue;
            }
        }
        const std::size_t special = FindSpecialByte(bytes, i);
        if (special > i) {
            Emit(bytes.substr(i, special - i), text);
            FLineOpen = true;
        }
        if (special == bytes.size()) {
            return;
        }
        if (bytes[special] == '\0') {
            FCutAtNul = true;
            return;
        }
        Emit("\r\n", text);
        FLineOpen = false;
        FPendingCr = bytes[special] == '\r';
        i = special + 1;
    }
}

void THtmlTextConverter::Finish(std::string& text) {
    if (FLineOpen) {
        Emit("\r\n", text);
        FLineOpen = false;
    }
}

// The byte-order mark is judged on the joined text, not on the file: its first three bytes go
// whatever they are, and only then the cap counts.
void THtmlTextConverter::Emit(std::string_view piece, std::string& text) {
    if (FCapReached || piece.empty()) {
        return;
    }
    if (!FStarted) {
        FStarted = true;
        FMarked = static_cast<unsigned char>(piece.front()) == 0xEF;
        FMarkBytesLeft = 3;
        FRoomLeft = MaxHtmlTextAfterMark;
    }
    if (!FMarked) {
        text.append(piece);
        return;
    }
    const std::size_t skipped = std::min(FMarkBytesLeft, piece.size());
    piece.remove_prefix(skipped);
    FMarkBytesLeft -= skipped;
    const std::size_t kept = std::min(FRoomLeft, piece.size());
    text.append(piece.substr(0, kept));
    FRoomLeft -= kept;
    FCapReached = FMarkBytesLeft == 0 && FRoomLeft == 0;
}
