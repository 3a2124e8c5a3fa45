#include "common/TRegionalSettings.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <langinfo.h>
#include <utility>

TRegionalSettings GermanRegionalSettings() {
    return TRegionalSettings{",", ':', "%d.%m.%Y", "%H:%M:%S"};
}

std::string FirstCharacterOf(const char* text) {
    if (text == nullptr || *text == '\0') {
        return {};
    }
    std::mbstate_t state{};
    const std::size_t length = std::mbrlen(text, std::strlen(text), &state);
    // Not a complete character in the locale's encoding: nothing that could be sent as one.
    if (length == 0 || length == static_cast<std::size_t>(-1) ||
        length == static_cast<std::size_t>(-2)) {
        return {};
    }
    return std::string(text, length);
}

char TimeSeparatorOf(const std::string& longTimeFormat) {
    tm sample{};
    sample.tm_hour = 13;
    sample.tm_min = 24;
    sample.tm_sec = 35;
    char expanded[128] = {};
    if (longTimeFormat.empty() ||
        strftime(expanded, sizeof expanded, longTimeFormat.c_str(), &sample) == 0) {
        return ':';
    }
    const std::string text = expanded;
    auto position = text.find_first_of("0123456789");
    if (position == std::string::npos) {
        return ':';
    }
    while (position < text.size() && std::isdigit(static_cast<unsigned char>(text[position]))) {
        ++position;
    }
    // A blank, or a byte of a multi-byte character (Japanese 時), is no single-character
    // separator that the time patterns could use.
    if (position >= text.size() || text[position] == ' ' ||
        static_cast<unsigned char>(text[position]) >= 0x80) {
        return ':';
    }
    return text[position];
}

TRegionalSettings ReadRegionalSettings() {
    TRegionalSettings settings;
    if (std::string radix = FirstCharacterOf(nl_langinfo(RADIXCHAR)); !radix.empty()) {
        settings.DecimalSeparator = std::move(radix);
    }
    if (const char* dateFormat = nl_langinfo(D_FMT); dateFormat != nullptr && *dateFormat) {
        settings.ShortDateFormat = dateFormat;
    }
    if (const char* timeFormat = nl_langinfo(T_FMT); timeFormat != nullptr && *timeFormat) {
        settings.LongTimeFormat = timeFormat;
    }
    settings.TimeSeparator = TimeSeparatorOf(settings.LongTimeFormat);
    return settings;
}
