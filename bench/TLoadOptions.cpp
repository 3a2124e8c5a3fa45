/*
 * Turns the command line into load options, starting from the defaults and overwriting what is
 * given. Arguments are taken strictly in pairs of name and value; the first bad one ends the
 * parsing with an exception, so the caller gets either a complete set of options or none. Only the
 * port has to be given.
 */
#include "bench/TLoadOptions.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace {

// Both bounds are inclusive, and they appear in the message together with the option's name.
std::uint64_t WholeNumber(std::string_view name, std::string_view text, std::uint64_t low,
                          std::uint64_t high) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "80x", "-1" and an empty value are rejected, as is one
    // too large for 64 bits.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        throw std::invalid_argument(std::string(name) + ": expected a whole number from " +
                                    std::to_string(low) + " to " + std::to_string(high));
    }
    return value;
}

std::chrono::milliseconds Seconds(std::string_view name, std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also accepts "inf" and "nan", and NaN would slip through both range comparisons.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0 || value > 86'400) {
        throw std::invalid_argument(std::string(name) + ": expected seconds, more than 0");
    }
    // Rounded up, so that a tiny positive value such as 0.0001 becomes 1 ms and not zero.
    return std::chrono::milliseconds(static_cast<long long>(std::ceil(value * 1000)));
}

} // namespace

const char* LoadOptionsUsage() {
    return "--port N --path /P --concurrency N --seconds S [--warm-up S] [--expect-body BYTES] "
           "[--timeout S]";
}

TLoadOptions ParseLoadOptions(int argc, char* argv[]) {
    TLoadOptions options;
    bool portGiven = false;
    // An option given twice keeps its last value.
    for (int i = 1; i < argc; i += 2) {
        const std::string_view name = argv[i];
        if (i + 1 >= argc) {
            throw std::invalid_argument(std::string(name) + ": value missing");
        }
        const std::string_view value = argv[i + 1];
        if (name == "--port") {
            options.Port = static_cast<std::uint16_t>(WholeNumber(name, value, 1, 65535));
            portGiven = true;
        } else if (name == "--path") {
            // The path goes into the request line as it stands, so it must not break the line.
            if (!value.starts_with('/') || value.find_first_of("\r\n ") != std::string::npos) {
                throw std::invalid_argument("--path: expected /... without blanks or line ends");
            }
            options.Path = value;
        } else if (name == "--concurrency") {
            options.Concurrency = static_cast<int>(WholeNumber(name, value, 1, 1000));
        } else if (name == "--seconds") {
            options.Duration = Seconds(name, value);
        } else if (name == "--warm-up") {
            // Seconds refuses zero, so the literal "0" is taken here to switch the warm-up off.
            options.WarmUp =
                value == "0" ? std::chrono::milliseconds::zero() : Seconds(name, value);
        } else if (name == "--expect-body") {
            // Zero is a real expectation, an empty body, and differs from leaving the option out.
            options.ExpectedBodyBytes = WholeNumber(name, value, 0, UINT64_MAX);
        } else if (name == "--timeout") {
            options.RequestTimeout = Seconds(name, value);
        } else {
            throw std::invalid_argument(std::string(name) + ": unknown option");
        }
    }
    if (!portGiven) {
        throw std::invalid_argument("--port is required");
    }
    return options;
}
