/*
 * Checks a fixed-point amount whose Raw member counts ten-thousandths: its output as text and its
 * arithmetic with real numbers. A table of cases drives FormatCurrency through all precisions from
 * 0 to 4, and AppendCurrency is then measured against FormatCurrency, so its test is only as good
 * as that table. MultiplyReal and AddReal are compared with results worked out in integers. Ties
 * go to the even neighbour throughout, and results that do not fit the raw range must throw.
 */
#include "common/TCurrency.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

struct TFormatCase {
    std::int64_t Raw;
    int Decimals;
    const char* Expected;
};

// GoogleTest finds this through the namespace of TFormatCase, so the two must stay together;
// without it a failing case is printed as raw bytes.
void PrintTo(const TFormatCase& c, std::ostream* os) {
    *os << "raw " << c.Raw << ", " << c.Decimals << " decimals";
}

class TFormatCurrencyTest : public testing::TestWithParam<TFormatCase> {};

TEST_P(TFormatCurrencyTest, RoundsTiesToEvenAndWritesTheIntegerPartInFull) {
    const TFormatCase& c = GetParam();
    EXPECT_EQ(FormatCurrency(TCurrency{c.Raw}, c.Decimals, ","), c.Expected);
}

// As an amount this is 922337203685477.5807, which has to round up to ,58 although adding a
// rounding offset to the raw value would overflow.
constexpr std::int64_t MaxRaw = std::numeric_limits<std::int64_t>::max();
// Has no positive counterpart in 64 bits, so formatting cannot simply negate it.
constexpr std::int64_t MinRaw = std::numeric_limits<std::int64_t>::min();

// Rounding is done in one step from all four places: 450 is 4.5 hundredths, a tie, and gives 0,04,
// while 451 gives 0,05. Going through three places first would turn 451 into 0.045 and then
// wrongly into 0,04.
INSTANTIATE_TEST_SUITE_P(
    Cases, TFormatCurrencyTest,
    testing::Values(
        // Ties go to the even digit, on the exact four-place value.
        TFormatCase{450, 2, "0,04"}, TFormatCase{1350, 2, "0,14"}, TFormatCase{550, 2, "0,06"},
        TFormatCase{357885, 1, "35,8"}, TFormatCase{108450, 2, "10,84"}, TFormatCase{500, 1, "0,0"},
        TFormatCase{1500, 1, "0,2"},
        // Not a tie: plain nearest.
        TFormatCase{594, 1, "0,1"}, TFormatCase{18, 2, "0,00"}, TFormatCase{451, 2, "0,05"},
        TFormatCase{449, 2, "0,04"}, TFormatCase{54, 2, "0,01"},
        // Zero, required digits, a carry into the integer part.
        TFormatCase{0, 2, "0,00"}, TFormatCase{0, 1, "0,0"}, TFormatCase{9950, 2, "1,00"},
        TFormatCase{99500, 1, "10,0"}, TFormatCase{10000, 2, "1,00"}, TFormatCase{20000, 2, "2,00"},
        // More than seven integer digits are written in full, without grouping.
        TFormatCase{123456789000, 2, "12345678,90"}, TFormatCase{MaxRaw, 2, "922337203685477,58"},
        TFormatCase{MaxRaw, 1, "922337203685477,6"},
        // Other precisions.
        TFormatCase{25000, 0, "2"}, TFormatCase{35000, 0, "4"}, TFormatCase{18, 4, "0,0018"},
        TFormatCase{12345, 3, "1,234"}, TFormatCase{12355, 3, "1,236"},
        // Negative values keep their sign unless they round to zero.
        TFormatCase{-450, 2, "-0,04"}, TFormatCase{-49, 2, "0,00"},
        TFormatCase{MinRaw, 2, "-922337203685477,58"}));

TEST(TFormatCurrency, UsesTheGivenDecimalSeparator) {
    EXPECT_EQ(FormatCurrency(TCurrency{108450}, 2, "."), "10.84");
    EXPECT_EQ(FormatCurrency(TCurrency{357885}, 1, "."), "35.8");
}

TEST(TFormatCurrency, RefusesPrecisionsBeyondTheStoredPlaces) {
    // Four places are stored, so 5 and -1 are the nearest values outside the accepted range.
    EXPECT_THROW(FormatCurrency(TCurrency{1}, 5, ","), std::out_of_range);
    EXPECT_THROW(FormatCurrency(TCurrency{1}, -1, ","), std::out_of_range);
}

TEST(TCurrencyReal, MultiplyingTheDistanceBy3Point3MatchesTheIntegerEnergy) {
    for (std::int64_t ticks = 1; ticks <= 100'000; ++ticks) {
        const std::int64_t distance = ticks * 18;
        const TCurrency energy = MultiplyReal(TCurrency{distance}, 3.3L);
        // Adding 5 before dividing rounds halves up, yet agrees with ties to even here: the
        // distance is a multiple of 18, so the product is even and never ends in 5. One tick gives
        // 18 * 33 = 594, plus 5 is 599, divided by 10 is 59.
        ASSERT_EQ(energy.Raw, (distance * 33 + 5) / 10) << "after " << ticks << " ticks";
    }
}

TEST(TCurrencyReal, AddingTheStepRepeatedlyIsExact) {
    TCurrency distance;
    for (int tick = 1; tick <= 100'000; ++tick) {
        // 0.0018 has no exact binary form, so each sum must land on a whole raw value again or the
        // error would build up over the ticks.
        distance = AddReal(distance, 0.0018L);
        ASSERT_EQ(distance.Raw, tick * 18LL) << "after " << tick << " ticks";
    }
}

TEST(TCurrencyReal, RoundsHalfUnitsToEven) {
    // The products are 0.5, 1.5 and 2.5 raw units, giving 0, 2 and 2; negative ones mirror this.
    EXPECT_EQ(MultiplyReal(TCurrency{1}, 0.5L).Raw, 0);
    EXPECT_EQ(MultiplyReal(TCurrency{3}, 0.5L).Raw, 2);
    EXPECT_EQ(MultiplyReal(TCurrency{5}, 0.5L).Raw, 2);
    EXPECT_EQ(MultiplyReal(TCurrency{-3}, 0.5L).Raw, -2);
    EXPECT_EQ(MultiplyReal(TCurrency{-5}, 0.5L).Raw, -2);
    EXPECT_EQ(AddReal(TCurrency{0}, 0.00015L).Raw, 2);  // 1.5 raw units
    EXPECT_EQ(AddReal(TCurrency{0}, 0.00025L).Raw, 2);  // 2.5 raw units
    EXPECT_EQ(AddReal(TCurrency{0}, 0.000251L).Raw, 3); // just above a half
}

TEST(TCurrencyReal, ResultsBeyondTheRawRangeThrow) {
    EXPECT_THROW(MultiplyReal(TCurrency{MaxRaw}, 2.0L), std::overflow_error);
    // The product is 2^63, one more than the largest raw value.
    EXPECT_THROW(MultiplyReal(TCurrency{MinRaw}, -1.0L), std::overflow_error);
    // NaN compares false with both limits, so a check that only looks for values outside them
    // would let it pass.
    EXPECT_THROW(AddReal(TCurrency{0}, std::numeric_limits<long double>::quiet_NaN()),
                 std::overflow_error);
    EXPECT_EQ(MultiplyReal(TCurrency{MinRaw}, 1.0L).Raw, MinRaw);
}

} // namespace

TEST(TCurrencyAppend, AppendsTheFormattedTextToWhatIsThere) {
    for (const auto& [raw, decimals] : std::vector<std::pair<std::int64_t, int>>{
             {108'450, 2}, {-5, 2}, {-50'000, 1}, {920'000, 0}, {7, 4}, {0, 3}}) {
        std::string text = "Strecke;";
        // The separator is two bytes long, which catches code that writes just one character. With
        // 0 decimals none may appear at all.
        AppendCurrency(text, TCurrency{raw}, decimals, "\xd9\xab");
        EXPECT_EQ(text, "Strecke;" + FormatCurrency(TCurrency{raw}, decimals, "\xd9\xab"));
    }
    std::string text = "x";
    EXPECT_THROW(AppendCurrency(text, TCurrency{1}, 5, ","), std::out_of_range);
}
