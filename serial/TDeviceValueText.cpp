#include "serial/TDeviceValueText.h"

namespace {

constexpr std::int64_t RawPerUnit = 10'000;
constexpr int KeptPlaces = 4;
constexpr std::size_t MaxHourDigits = 4;

bool IsDigit(char character) {
    return character >= '0' && character <= '9';
}

// The length of the valid UTF-8 sequence that starts at `index`, or 0: overlong forms,
// surrogates and code points above U+10FFFF are not valid.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t index) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(index);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (index + length > text.size()) {
        return 0;
    }
    for (std::size_t offset = 1; offset < length; ++offset) {
        const unsigned char next = byte(index + offset);
        const unsigned char from = offset == 1 ? low : 0x80;
        const unsigned char to = offset == 1 ? high : 0xBF;
        if (next < from || next > to) {
            return 0;
        }
    }
    return length;
}

bool IsControlByte(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// Two digits below 60 at `at`.
std::optional<int> SexagesimalField(std::string_view text, std::size_t at) {
    if (!IsDigit(text[at]) || !IsDigit(text[at + 1])) {
        return std::nullopt;
    }
    const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return value < 60 ? std::optional<int>(value) : std::nullopt;
}

} // namespace

std::optional<TCurrency> ParseDeviceNumber(std::string_view text, TCurrency maximum) {
    const std::size_t point = text.find_first_of(".,");
    const std::string_view whole = text.substr(0, point);
    const std::string_view places =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() || (point != std::string_view::npos && places.empty())) {
        return std::nullopt;
    }
    std::int64_t raw = 0;
    for (const char digit : whole) {
        if (!IsDigit(digit)) {
            return std::nullopt;
        }
        raw = raw * 10 + (digit - '0') * RawPerUnit;
        // Stopping here keeps the sum far from overflow, however many digits follow.
        if (raw > maximum.Raw) {
            return std::nullopt;
        }
    }
    std::int64_t scale = RawPerUnit;
    bool beyondHalf = false;
    bool exactlyHalf = false;
    for (std::size_t index = 0; index < places.size(); ++index) {
        const char digit = places[index];
        if (!IsDigit(digit)) {
            return std::nullopt;
        }
        if (index < KeptPlaces) {
            scale /= 10;
            raw += (digit - '0') * scale;
        } else if (index == KeptPlaces) {
            exactlyHalf = digit == '5';
            beyondHalf = digit > '5';
        } else if (digit != '0' && exactlyHalf) {
            exactlyHalf = false;
            beyondHalf = true;
        }
    }
    if (beyondHalf || (exactlyHalf && raw % 2 != 0)) {
        ++raw;
    }
    if (raw > maximum.Raw) {
        return std::nullopt;
    }
    return TCurrency{raw};
}

std::optional<std::int64_t> ParseDeviceTrainingTime(std::string_view text) {
    const std::size_t firstColon = text.find(':');
    if (firstColon == 0 || firstColon == std::string_view::npos || firstColon > MaxHourDigits ||
        text.size() != firstColon + 6 || text[firstColon + 3] != ':') {
        return std::nullopt;
    }
    std::int64_t hours = 0;
    for (std::size_t index = 0; index < firstColon; ++index) {
        if (!IsDigit(text[index])) {
            return std::nullopt;
        }
        hours = hours * 10 + (text[index] - '0');
    }
    const std::optional<int> minutes = SexagesimalField(text, firstColon + 1);
    const std::optional<int> seconds = SexagesimalField(text, firstColon + 4);
    if (!minutes || !seconds) {
        return std::nullopt;
    }
    return ((hours * 60 + *minutes) * 60 + *seconds) * 1000;
}

std::string CutToCharacters(std::string_view text, std::size_t characters) {
    std::size_t index = 0;
    for (std::size_t taken = 0; taken < characters && index < text.size(); ++taken) {
        const std::size_t length = Utf8SequenceLength(text, index);
        index += length == 0 ? 1 : length;
    }
    return std::string(text.substr(0, index));
}

bool IsCleanText(std::string_view text) {
    for (std::size_t index = 0; index < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, index);
        if (length == 0 || IsControlByte(static_cast<unsigned char>(text[index]))) {
            return false;
        }
        index += length;
    }
    return true;
}

std::string PrintableExcerpt(std::string_view bytes, std::size_t characters) {
    static constexpr std::string_view Replacement = "\xEF\xBF\xBD";
    std::string excerpt;
    std::size_t taken = 0;
    for (std::size_t index = 0; index < bytes.size(); ++taken) {
        if (taken == characters) {
            return excerpt + "…";
        }
        const std::size_t length = Utf8SequenceLength(bytes, index);
        if (length == 0 || IsControlByte(static_cast<unsigned char>(bytes[index]))) {
            excerpt += Replacement;
            ++index;
            continue;
        }
        excerpt += bytes.substr(index, length);
        index += length;
    }
    return excerpt;
}
