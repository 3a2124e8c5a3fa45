#include "firmware/core/TTextBuffer.h"

namespace {

const uint32_t PowersOfTen[] = {1,      10,      100,      1000,      10000,
                                100000, 1000000, 10000000, 100000000, 1000000000};
constexpr uint8_t MostPlaces = 9;

} // namespace

void TTextBuffer::Append(char c) {
    if (FOverflowed || FLength >= FCapacity) {
        FOverflowed = true;
        return;
    }
    FStorage[FLength++] = c;
}

void TTextBuffer::Append(const char* text) {
    while (*text != '\0') {
        Append(*text++);
    }
}

void TTextBuffer::AppendUnsigned(uint32_t value) {
    uint8_t digits = 1;
    while (digits <= MostPlaces && value >= PowersOfTen[digits]) {
        ++digits;
    }
    AppendPadded(value, digits);
}

void TTextBuffer::AppendDecimal(uint32_t value, uint8_t placesIn, uint8_t placesOut) {
    if (placesIn > MostPlaces || placesOut > placesIn) {
        FOverflowed = true;
        return;
    }
    // Quotient and remainder rather than adding half the divisor first, which could leave the
    // 32 bits near the top of the range.
    const uint32_t divisor = PowersOfTen[placesIn - placesOut];
    uint32_t rounded = value / divisor;
    const uint32_t dropped = value % divisor;
    if (dropped >= divisor - dropped) {
        ++rounded;
    }
    // A carry past the top of 32 bits is not possible: `rounded` is at most 2^32 / divisor + 1
    // whenever divisor > 1.
    const uint32_t unit = PowersOfTen[placesOut];
    AppendUnsigned(rounded / unit);
    if (placesOut > 0) {
        Append('.');
        AppendPadded(rounded % unit, placesOut);
    }
}

void TTextBuffer::AppendClock(uint32_t seconds) {
    AppendUnsigned(seconds / 3600);
    Append(':');
    AppendPadded(seconds / 60 % 60, 2);
    Append(':');
    AppendPadded(seconds % 60, 2);
}

void TTextBuffer::AppendPadded(uint32_t value, uint8_t digits) {
    while (digits > 0) {
        --digits;
        Append(static_cast<char>('0' + value / PowersOfTen[digits] % 10));
    }
}
