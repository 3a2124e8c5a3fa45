#pragma once

#include "workout/TWorkoutSample.h"

#include <optional>
#include <string>
#include <string_view>

// A moment as XML Schema's dateTime in UTC to the millisecond: "2026-12-17T17:05:12.345Z".
// Thread safe: pure functions.
std::string UtcText(TUtcMoment moment);
// Reads what UtcText writes, and the same without milliseconds; none for anything else.
std::optional<TUtcMoment> ParseUtcText(std::string_view text);
