#pragma once

#include <cstddef>
#include <string>

// What a faulty device sends between its records: lines that each break one rule of the device
// protocol. A burst holds one line too long (line ends lost, so lines run together), one with a
// control byte, one that is not UTF-8, one without ';' and one whose value the protocol does not
// accept; burst `index` takes the next variant of each, so that a few bursts show them all.
// Each line ends with CR LF; a burst is about 1 KB, what 115200 Baud carry in a tenth of a
// second. Pure function; thread safe.
std::string BabbleBurst(std::size_t index);
