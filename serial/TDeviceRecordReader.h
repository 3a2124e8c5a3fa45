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

    struct TResult {
        std::vector<TDeviceRecord> Records;
        // The dropped lines, without their ends; an over-long one only as far as it was kept.
        std::vector<std::string> DroppedLines;
    };

    // For a port that was just opened: everything up to the first line end is dropped, since
    // reading may begin in the middle of a line or in the noise of a board that resets.
    void Restart();
    // Appends what `bytes` completes to `result`.
    void Feed(std::string_view bytes, TResult& result);

private:
    void EndLine(TResult& result);
    // False when the line is to be dropped.
    bool TakeLine(std::string_view line);

    std::string FLine;
    bool FOverlong = false;
    bool FSkippingFirstLine = true;
    TDeviceRecord FRecord;
    bool FRecordHasLines = false;
};
