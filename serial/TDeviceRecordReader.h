#pragma once

#include "serial/TDeviceRecord.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Turns the bytes of a device into records, as they arrive in pieces of any size. A line ends
// with LF or CR LF; an empty line ends a record. Lines that cannot be trusted are dropped and
// handed back, so that they are never lost silently. Not thread safe: one reader thread owns it.
class TDeviceRecordReader {
public:
    // A line holds at most this many bytes, not counting its end.
    static constexpr std::size_t MaxLineBytes = 128;
    // Status texts are cut to this many characters.
    static constexpr std::size_t MaxStatusCharacters = 40;

    // After opening, at most this many lines are taken for the rest of a record begun before.
    static constexpr std::size_t MaxCutRecordLines = 64;

    struct TDroppedLine {
        // Without its end; an over-long one only as far as it was kept.
        std::string Text;
        // How many lines it stands for: the rest of a record cut by the opening is one entry.
        std::size_t Lines = 1;

        friend bool operator==(const TDroppedLine&, const TDroppedLine&) = default;
    };

    struct TResult {
        std::vector<TDeviceRecord> Records;
        std::vector<TDroppedLine> DroppedLines;
    };

    // For a port that was just opened: everything up to the first empty line is dropped, since
    // reading may begin in the middle of a line, of a record, or in the noise of a board that
    // resets, and half a record would show values of two records together.
    void Restart();
    // Appends what `bytes` completes to `result`.
    void Feed(std::string_view bytes, TResult& result);

private:
    void EndLine(TResult& result);
    void SkipCutRecordLine(bool recordEnds, TResult& result);
    // False when the line is to be dropped.
    bool TakeLine(std::string_view line);

    std::string FLine;
    bool FOverlong = false;
    bool FSkippingCutRecord = true;
    TDroppedLine FCutRecord{{}, 0};
    TDeviceRecord FRecord;
    bool FRecordHasLines = false;
};
