#pragma once

#include "common/TCurrency.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The value forms of the device's lines. Thread safe: pure functions.

// Digits with at most one decimal point, written '.' or ','; no sign, exponent, blank or
// grouping. Places beyond the fourth are rounded, ties to even. Nothing when the text has
// another form or the value lies above `maximum`.
std::optional<TCurrency> ParseDeviceNumber(std::string_view text, TCurrency maximum);

// "h:mm:ss" with one to four digits of hours and minutes and seconds below 60, as milliseconds.
std::optional<std::int64_t> ParseDeviceTrainingTime(std::string_view text);

// The first `characters` characters of valid UTF-8 text.
std::string CutToCharacters(std::string_view text, std::size_t characters);

// True for valid UTF-8 without a control byte (0 to 31, 127).
bool IsCleanText(std::string_view text);

// A line as it may be shown in the event log whatever its bytes: every control byte and every
// byte that is no part of valid UTF-8 becomes U+FFFD, and text beyond `characters` characters
// is replaced by "…".
std::string PrintableExcerpt(std::string_view bytes, std::size_t characters);
