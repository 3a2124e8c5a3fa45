#pragma once

#include <string>

// The user's regional settings as the program uses them. Linux announces no change of these, so
// the program reads them once at start; tests build them by hand.
struct TRegionalSettings {
    // One character; in a UTF-8 locale it may take several bytes (U+066B in ps_AF).
    std::string DecimalSeparator = ".";
    char TimeSeparator = ':';
    // strftime formats of the locale's short date and long time (D_FMT and T_FMT).
    std::string ShortDateFormat = "%m/%d/%y";
    std::string LongTimeFormat = "%H:%M:%S";
};

// German settings as the program shows them under de_DE, for tests and examples.
TRegionalSettings GermanRegionalSettings();

// Reads the settings of the current C locale; call after setlocale(LC_ALL, ""). Settings that
// cannot be read keep the defaults above. Not thread safe against setlocale.
TRegionalSettings ReadRegionalSettings();

// The first character of `text` in the current C locale's encoding (LC_CTYPE), with all of its
// bytes; empty when `text` is null, empty or does not start with a complete character.
std::string FirstCharacterOf(const char* text);

// The character that separates hours and minutes when `longTimeFormat` is expanded, ':' when
// there is none.
char TimeSeparatorOf(const std::string& longTimeFormat);
