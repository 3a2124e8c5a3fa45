#pragma once

#include <stddef.h>
#include <stdint.h>

// Text written into storage that the caller owns, never past its end: once something does not
// fit, nothing more is written and Overflowed() says so, so that a cut record is never sent. The
// numbers are written by integer arithmetic alone: the same text on the board and on the host.
class TTextBuffer {
public:
    TTextBuffer(char* storage, size_t capacity) : FStorage(storage), FCapacity(capacity) {}

    void Append(char c);
    void Append(const char* text);
    // Decimal digits, without leading zeros.
    void AppendUnsigned(uint32_t value);
    // `value` holds a number with `placesIn` decimal places (1234 with 3 places is 1.234); it is
    // written with `placesOut` places (at most placesIn), rounded half up, and '.' as the point.
    void AppendDecimal(uint32_t value, uint8_t placesIn, uint8_t placesOut);
    // Seconds as h:mm:ss; the hours take as many digits as they need.
    void AppendClock(uint32_t seconds);

    const char* Data() const { return FStorage; }
    size_t Length() const { return FLength; }
    bool Overflowed() const { return FOverflowed; }

private:
    void AppendPadded(uint32_t value, uint8_t digits);

    char* FStorage;
    size_t FCapacity;
    size_t FLength = 0;
    bool FOverflowed = false;
};
