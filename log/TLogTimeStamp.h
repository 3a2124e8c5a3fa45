#pragma once

#include "common/TDateTime.h"
#include "common/TRegionalSettings.h"

#include <string>

// The time stamp that leads an event log line: the short date, then, unless hours, minutes and
// seconds are all zero, a blank and the long time. Milliseconds never show, so a message in the
// first second after midnight carries the date alone. 12-hour formats take their AM/PM strings
// from the current C locale. Thread safe.
std::string FormatLogTimeStamp(TDateTime stamp, const TRegionalSettings& settings);
