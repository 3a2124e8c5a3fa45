#pragma once

#include "common/TDateTime.h"

#include <cstddef>
#include <string>

// One message on its way to the event log: when it was reported, what, how bad, and how many
// times it happened (a reporter that counts its own repeats sends them as one entry).
// The text is kept as bytes; it is decoded only where it is shown.
struct TLogEntry {
    TDateTime Stamp;
    std::string Text;
    int Severity = 0;
    std::size_t Times = 1;
};
