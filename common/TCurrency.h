#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A fixed-point currency value: the raw signed 64-bit integer holds the number times 10,000, so
// it has exactly four decimal places and sums of decimal steps never drift. Thread safe: a plain
// value; all functions below are pure.
struct TCurrency {
    std::int64_t Raw = 0;

    friend bool operator==(TCurrency, TCurrency) = default;
};

// The value in a pattern like "######0.00" (decimals 2) or "######0.0" (decimals 1), for any
// decimals from 0 to 4: rounded to `decimals` places, ties to the even digit, on the exact
// four-place value; the integer part in full without leading zeros and at least "0"; then
// `decimalSeparator` (one character, which may take several bytes) and exactly `decimals` digits
// (no separator for 0). No grouping. A negative value that does not round to zero gets a leading
// '-'. Throws std::out_of_range for decimals outside 0..4.
std::string FormatCurrency(TCurrency value, int decimals, std::string_view decimalSeparator);
// The same text appended to `text`, for answers built without a copy per value.
void AppendCurrency(std::string& text, TCurrency value, int decimals,
                    std::string_view decimalSeparator);

// Combining with a real number: the raw value is taken into extended precision, `real` × 10,000
// is added to it, respectively it is multiplied by `factor`, and the result is stored back
// rounded to the nearest raw unit, ties to even. Throws std::overflow_error when the result does
// not fit into the raw range (or is not a number).
TCurrency AddReal(TCurrency value, long double real);
TCurrency MultiplyReal(TCurrency value, long double factor);
