#include "tools/device-sim/TBabble.h"

#include <array>
#include <string_view>

namespace {

using namespace std::string_view_literals;

// As string_view literals, so that a NUL byte stays inside; a literal is split where a hex escape
// would otherwise swallow the digits after it.
constexpr std::array ControlByteLines = {
    "Tempo;12\0004"sv,
    "Puls;\t128"sv,
    "Strecke;1.2\r5"sv,
    "\x1b[2JEnergie;50.0"sv,
    "Puls;1\x7f"
    "28"sv,
    "Stz2S;Pause\x07"sv,
};

constexpr std::array NotUtf8Lines = {
    "Stz2S;Aufw\xe4rmen"sv,         // Latin-1, as an old firmware might write it
    "Stz2S;\xc3\x28"sv,             // a lead byte without its continuation
    "Stz2F;\xed\xa0\x80"sv,         // a UTF-16 surrogate
    "Stz2S;\xc0\xaf"sv,             // an over-long form of '/'
    "Stz2S;\xf8\x88\x80\x80\x80"sv, // five bytes
    "\xff\xfeStrecke;1.00"sv,       // a byte-order mark of UTF-16
};

constexpr std::array NoSeparatorLines = {
    "Strecke 1.25"sv, "Tempo=12.4"sv, "Puls"sv, "#Neustart nach Watchdog"sv, "Energie:50.0"sv,
};

constexpr std::array RejectedValueLines = {
    "Tempo;123.4"sv,         "Puls;251"sv,        "Strecke;-0.5"sv,     "Energie;1e3"sv,
    "Tempo;12.4.1"sv,        "Puls; 120"sv,       "Strecke;100000.1"sv, "Trainingzeit;0:60:00"sv,
    "Trainingzeit;1:5:00"sv, "Energie;1.000,5"sv, "Tempo;"sv,
};

// The lines of a record run together, as when a device loses its line ends.
std::string RunTogether(std::size_t index) {
    constexpr std::string_view Piece = "Strecke;1.234Tempo;12.3Energie;45.6Puls;128";
    const std::size_t length = 600 + 37 * (index % 5);
    std::string line;
    while (line.size() < length) {
        line += Piece;
    }
    line.resize(length);
    return line;
}

template <std::size_t N>
std::string_view Variant(const std::array<std::string_view, N>& lines, std::size_t index) {
    return lines[index % N];
}

} // namespace

std::string BabbleBurst(std::size_t index) {
    const std::string runTogether = RunTogether(index);
    std::string burst;
    for (const std::string_view line :
         {std::string_view(runTogether), Variant(ControlByteLines, index),
          Variant(NotUtf8Lines, index), Variant(NoSeparatorLines, index),
          Variant(RejectedValueLines, index)}) {
        burst.append(line).append("\r\n");
    }
    return burst;
}
