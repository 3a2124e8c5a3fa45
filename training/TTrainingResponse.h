#pragma once

#include "common/TCurrency.h"
#include "common/TDateTime.h"
#include "common/TRegionalSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

// What one training data answer shows, whether the values are simulated or come from a device.
// Thread safe: a plain value; the views must outlive the call they are passed to.
struct TTrainingResponseValues {
    std::uint64_t TrainingSeconds = 0;
    TCurrency Strecke;
    TCurrency Tempo;
    TCurrency Energie;
    TCurrency Puls;
    TDateTime Statuszeile1;
    // The second status line: its key ("Stz2S", "Stz2F" or "Stz2") and its text. There is no such
    // line when the key is empty.
    std::string_view Stz2Key;
    std::string_view Stz2Text;
};

// Appends the whole training data answer to `answer`: six or seven "key;value" lines, each
// followed by CR LF, then the CR LF of the empty line that ends the answer. The training time as
// "hh:nn:ss"; distance (two places) and energy (one place) with the locale's decimal separator;
// speed (one place) with a comma whatever the locale, as the dashboard has always been sent it;
// pulse whole; the first status line as "dd.mm.yyyy hh:nn:ss". Both times use the locale's time
// separator. Thread safe: pure.
void AppendTrainingResponse(std::string& answer, const TTrainingResponseValues& values,
                            const TRegionalSettings& settings);

// "hh:nn:ss" of `seconds`: the hours in full, at least two digits of them. Thread safe.
void AppendTrainingTime(std::string& text, std::uint64_t seconds, char timeSeparator);

// "dd.mm.yyyy hh:nn:ss" with the locale's time separator in place of ':'. Thread safe.
void AppendStatusDateTime(std::string& text, TDateTime value, char timeSeparator);
