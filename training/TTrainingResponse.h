#pragma once

#include "common/TDateTime.h"
#include "common/TMonotonicClock.h"
#include "common/TRegionalSettings.h"
#include "training/TTrainingValues.h"

#include <cstdint>
#include <string>

// The text that answers a training data request: six or seven "key;value" lines, each followed by
// CR LF. The caller sends it with SendLine(text, "\r\n"), whose CR LF then forms the empty line
// that ends the response. The training time is `trainingNow` less the start, both on the
// monotonic clock, so that setting the wall clock never moves it. The wall `clock` is read twice,
// in the order of the lines: for the first status line and for choosing the second status line.
// Thread safe (pure given its inputs); it takes no lock, so pass it a snapshot.
std::string BuildTrainingResponse(const TTrainingValues& values, TMonotonicMoment trainingNow,
                                  const TClock& clock, const TRegionalSettings& settings);

// "hh:nn:ss" of a duration: its magnitude, whole days dropped, the part below a second cut off.
// Thread safe.
std::string FormatElapsed(std::int64_t elapsedMs, char timeSeparator);

// "dd.mm.yyyy hh:nn:ss" with the locale's time separator in place of ':'. Thread safe.
std::string FormatStatusDateTime(TDateTime value, char timeSeparator);
