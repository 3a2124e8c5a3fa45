#include "firmware/core/TTextBuffer.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string Written(void (*write)(TTextBuffer&)) {
    char storage[64];
    TTextBuffer text(storage, sizeof storage);
    write(text);
    EXPECT_FALSE(text.Overflowed());
    return std::string(text.Data(), text.Length());
}

TEST(TTextBufferTest, DecimalsAreRoundedHalfUpAtThePlacesAsked) {
    struct TCase {
        std::uint32_t Value;
        std::uint8_t PlacesIn;
        std::uint8_t PlacesOut;
        const char* Text;
    };
    const TCase cases[] = {
        {0, 6, 2, "0.00"},
        {4999, 6, 2, "0.00"},
        {5000, 6, 2, "0.01"},
        {1244999, 6, 2, "1.24"},
        {1245000, 6, 2, "1.25"},
        // The carry runs through every digit into a new one.
        {9995000, 6, 2, "10.00"},
        {99949, 3, 1, "99.9"},
        {99950, 3, 1, "100.0"},
        {10800, 3, 1, "10.8"},
        {12345, 3, 3, "12.345"},
        {7, 0, 0, "7"},
        {5, 1, 0, "1"},
        {999999999, 9, 1, "1.0"},
        {1, 9, 9, "0.000000001"},
        // The top of 32 bits, where adding half the divisor first would wrap.
        {4294967295U, 6, 2, "4294.97"},
        {4294967295U, 1, 0, "429496730"},
        {4294967295U, 9, 0, "4"},
    };
    for (const TCase& c : cases) {
        char storage[32];
        TTextBuffer text(storage, sizeof storage);
        text.AppendDecimal(c.Value, c.PlacesIn, c.PlacesOut);
        EXPECT_EQ(std::string(text.Data(), text.Length()), c.Text)
            << c.Value << " with " << int(c.PlacesIn) << " places to " << int(c.PlacesOut);
    }
}

TEST(TTextBufferTest, MorePlacesOutThanInIsRefused) {
    char storage[16];
    TTextBuffer text(storage, sizeof storage);
    text.AppendDecimal(5, 1, 2);
    EXPECT_TRUE(text.Overflowed());
    TTextBuffer tooMany(storage, sizeof storage);
    tooMany.AppendDecimal(5, 10, 2);
    EXPECT_TRUE(tooMany.Overflowed());
}

TEST(TTextBufferTest, WholeNumbersHaveNoLeadingZeros) {
    EXPECT_EQ(Written([](TTextBuffer& t) { t.AppendUnsigned(0); }), "0");
    EXPECT_EQ(Written([](TTextBuffer& t) { t.AppendUnsigned(9); }), "9");
    EXPECT_EQ(Written([](TTextBuffer& t) { t.AppendUnsigned(10); }), "10");
    EXPECT_EQ(Written([](TTextBuffer& t) { t.AppendUnsigned(1000000000); }), "1000000000");
    EXPECT_EQ(Written([](TTextBuffer& t) { t.AppendUnsigned(4294967295U); }), "4294967295");
}

TEST(TTextBufferTest, ClockHasTwoDigitMinutesAndSecondsAndAsManyHourDigitsAsNeeded) {
    struct TCase {
        std::uint32_t Seconds;
        const char* Text;
    };
    const TCase cases[] = {
        {0, "0:00:00"},
        {59, "0:00:59"},
        {60, "0:01:00"},
        {3599, "0:59:59"},
        {3600, "1:00:00"},
        {362, "0:06:02"},
        {36000, "10:00:00"},
        {9999 * 3600 + 3599, "9999:59:59"},
        {10000 * 3600, "10000:00:00"},
    };
    for (const TCase& c : cases) {
        char storage[32];
        TTextBuffer text(storage, sizeof storage);
        text.AppendClock(c.Seconds);
        EXPECT_EQ(std::string(text.Data(), text.Length()), c.Text) << c.Seconds << " s";
    }
}

TEST(TTextBufferTest, NothingIsWrittenPastTheEndAndNothingAfterTheFirstMiss) {
    char storage[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
    TTextBuffer text(storage, 5);
    text.Append("Tempo");
    EXPECT_FALSE(text.Overflowed());
    EXPECT_EQ(text.Length(), 5U);
    text.Append(';');
    EXPECT_TRUE(text.Overflowed());
    EXPECT_EQ(text.Length(), 5U);
    EXPECT_EQ(std::string(storage, 8), "Tempo###");

    TTextBuffer number(storage, 3);
    number.AppendUnsigned(12345);
    EXPECT_TRUE(number.Overflowed());
    EXPECT_EQ(std::string(storage, 8), "123po###");
}

} // namespace
