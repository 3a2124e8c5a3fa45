#pragma once

#include "common/TDateTime.h"

#include <string>

// One message on its way to the event log: when it was reported, what, and how bad.
// The text is kept as bytes; it is decoded only where it is shown.
struct TLogEntry {
    TDateTime Stamp;
    std::string Text;
    int Severity = 0;
};
