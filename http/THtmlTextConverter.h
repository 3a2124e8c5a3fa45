#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Turns the bytes of an ".html" file into the text it is sent as (see HtmlTextOf), piece by
// piece as the file is read, so that no more than the piece at hand need be held. Fed the file's
// bytes in order and in any split, it gives exactly the text of the whole. Not thread safe.
class THtmlTextConverter {
public:
    // Appends the text of `bytes`, the next bytes of the file, to `text`.
    void Convert(std::string_view bytes, std::string& text);
    // Appends what the end of the file adds: the line break of a last line that has none.
    void Finish(std::string& text);
    // True once no further byte of the file can change the text: after a NUL, or when the text
    // after a byte-order mark has reached its cap.
    bool Done() const noexcept { return FCutAtNul || FCapReached; }

private:
    void Emit(std::string_view piece, std::string& text);

    // The last byte taken was a CR, so an LF right after it belongs to the same line end.
    bool FPendingCr = false;
    // Bytes of a line were taken that no line end has followed yet.
    bool FLineOpen = false;
    bool FCutAtNul = false;
    // Whether the text has begun, and whether it began with 0xEF.
    bool FStarted = false;
    bool FMarked = false;
    std::size_t FMarkBytesLeft = 0;
    std::size_t FRoomLeft = 0;
    bool FCapReached = false;
};
