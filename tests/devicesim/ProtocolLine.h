#pragma once

#include <charconv>
#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

// The device protocol's rules for one line (docs/device-protocol.md), written for the tests on
// their own, so that the simulator is judged by the document and not by itself.

enum class TLineFault { None, TooLong, ControlByte, NotUtf8, NoSeparator, RejectedValue };

inline std::ostream& operator<<(std::ostream& out, TLineFault fault) {
    constexpr const char* Names[] = {"None",    "TooLong",     "ControlByte",
                                     "NotUtf8", "NoSeparator", "RejectedValue"};
    return out << Names[static_cast<int>(fault)];
}

inline constexpr std::size_t MaxLineBytes = 128;

// The line without a CR that ends it.
inline std::string_view WithoutCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

// The number of characters in valid UTF-8, or nothing when it is not valid UTF-8: no over-long
// forms, no surrogates, nothing above U+10FFFF.
inline std::optional<std::size_t> Utf8Characters(std::string_view text) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++characters) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            length = 1;
            value = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07;
        } else {
            return std::nullopt;
        }
        if (i + length > text.size()) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            value = (value << 6) | (next & 0x3F);
        }
        const bool overLong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
        if (overLong || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
            return std::nullopt;
        }
        i += length;
    }
    return characters;
}

// A number as the protocol writes it: digits, at most one decimal point ('.' or ','), with
// digits on both sides of it.
inline std::optional<double> ProtocolNumber(std::string_view text) {
    const std::size_t point = text.find_first_of(".,");
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto allDigits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!allDigits(whole) || (point != std::string_view::npos && !allDigits(fraction))) {
        return std::nullopt;
    }
    std::string normalised(text);
    if (point != std::string_view::npos) {
        normalised[point] = '.';
    }
    double value = 0;
    std::from_chars(normalised.data(), normalised.data() + normalised.size(), value);
    return value;
}

// "h:mm:ss", hours up to 9999, minutes and seconds below 60.
inline bool IsTrainingTime(std::string_view text) {
    const std::size_t first = text.find(':');
    if (first == std::string_view::npos || first == 0 || first > 4 || text.size() != first + 6 ||
        text[first + 3] != ':') {
        return false;
    }
    const auto digits = [](std::string_view part) {
        return part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    const std::string_view minutes = text.substr(first + 1, 2);
    const std::string_view seconds = text.substr(first + 4, 2);
    return digits(text.substr(0, first)) && digits(minutes) && digits(seconds) &&
           minutes[0] < '6' && seconds[0] < '6';
}

inline const std::map<std::string_view, double>& NumberKeyLimits() {
    static const std::map<std::string_view, double> limits = {
        {"Strecke", 100000}, {"Tempo", 99.9}, {"Energie", 1000000}, {"Puls", 250}};
    return limits;
}

// Why the program drops `line` (its LF taken off), or None for a line it takes.
inline TLineFault LineFault(std::string_view line) {
    line = WithoutCarriageReturn(line);
    if (line.size() > MaxLineBytes) {
        return TLineFault::TooLong;
    }
    for (const char byte : line) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x20 || value == 0x7F) {
            return TLineFault::ControlByte;
        }
    }
    if (!Utf8Characters(line)) {
        return TLineFault::NotUtf8;
    }
    const std::size_t separator = line.find(';');
    if (separator == std::string_view::npos) {
        return TLineFault::NoSeparator;
    }
    const std::string_view key = line.substr(0, separator);
    const std::string_view value = line.substr(separator + 1);
    if (const auto limit = NumberKeyLimits().find(key); limit != NumberKeyLimits().end()) {
        const std::optional<double> number = ProtocolNumber(value);
        return number && *number <= limit->second ? TLineFault::None : TLineFault::RejectedValue;
    }
    if (key == "Trainingzeit" && !IsTrainingTime(value)) {
        return TLineFault::RejectedValue;
    }
    return TLineFault::None;
}
