/*
 * Formats and calculates with currency amounts held as a 64-bit count of ten-thousandths, so 1.5
 * is the raw value 15000. Formatting works on integers alone, while the arithmetic goes through
 * long double and back. Both round to nearest with ties to even, and results that do not fit
 * throw.
 */
#include "common/TCurrency.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

constexpr std::uint64_t PowersOfTen[] = {1, 10, 100, 1000, 10000};
constexpr int CurrencyPlaces = 4;

// Rounds to the nearest integer, ties to even, without depending on the thread's rounding mode.
TCurrency RoundToCurrency(long double raw) {
    // 2^63 is exactly representable; anything at or beyond it (or NaN) has no raw value.
    constexpr long double Limit = 9223372036854775808.0L;
    // Written as a negated range test because NaN fails every comparison and so ends up here too.
    if (!(raw >= -Limit && raw < Limit)) {
        throw std::overflow_error("currency value out of range");
    }
    long double whole = std::floor(raw);
    const long double fraction = raw - whole; // always exact in binary floating point
    // A tie goes up only from an odd number: 2.5 stays 2, 3.5 becomes 4, and -2.5 has floor -3 and
    // becomes -2.
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0.0L)) {
        whole += 1.0L;
    }
    // Rounding up can reach the limit even though the input was below it.
    if (whole >= Limit) {
        throw std::overflow_error("currency value out of range");
    }
    return TCurrency{static_cast<std::int64_t>(whole)};
}

} // namespace

void AppendCurrency(std::string& text, TCurrency value, int decimals,
                    std::string_view decimalSeparator) {
    if (decimals < 0 || decimals > CurrencyPlaces) {
        throw std::out_of_range("FormatCurrency: decimals must be 0..4");
    }
    const bool negative = value.Raw < 0;
    // Unsigned magnitude, so that the most negative raw value has one too.
    const std::uint64_t magnitude = negative ? ~static_cast<std::uint64_t>(value.Raw) + 1
                                             : static_cast<std::uint64_t>(value.Raw);

    // Raw 12350 with two decimals: dropped is 100, kept 123, remainder 50. That is a tie with an
    // odd digit, so kept becomes 124 and the text 1.24.
    const std::uint64_t dropped = PowersOfTen[CurrencyPlaces - decimals];
    std::uint64_t kept = magnitude / dropped;
    const std::uint64_t remainder = magnitude % dropped;
    if (remainder * 2 > dropped || (remainder * 2 == dropped && kept % 2 != 0)) {
        ++kept;
    }

    const std::uint64_t scale = PowersOfTen[decimals];
    // The sign depends on the rounded value: raw -40 with two decimals gives 0.00 and not -0.00.
    if (negative && kept != 0) {
        text += '-';
    }
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, kept / scale).ptr);
    if (decimals > 0) {
        text += decimalSeparator;
        std::uint64_t fraction = kept % scale;
        // Filled from the right, so leading zeros survive: 105 at scale 100 has the fraction 05.
        for (int place = decimals - 1; place >= 0; --place) {
            digits[place] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        text.append(digits, static_cast<std::size_t>(decimals));
    }
}

std::string FormatCurrency(TCurrency value, int decimals, std::string_view decimalSeparator) {
    std::string text;
    AppendCurrency(text, value, decimals, decimalSeparator);
    return text;
}

TCurrency AddReal(TCurrency value, long double real) {
    // The real is scaled to ten-thousandths and the sum rounded once.
    return RoundToCurrency(static_cast<long double>(value.Raw) + real * 10000.0L);
}

TCurrency MultiplyReal(TCurrency value, long double factor) {
    // The factor is a plain number and needs no scaling: raw 15000 times 0.5 is 7500.
    return RoundToCurrency(static_cast<long double>(value.Raw) * factor);
}
