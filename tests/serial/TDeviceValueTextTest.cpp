#include "serial/TDeviceValueText.h"

#include <gtest/gtest.h>

namespace {

constexpr TCurrency Hundred{100 * 10'000};

struct NumberCase {
    const char* Text;
    std::optional<std::int64_t> Raw;
};

class DeviceNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(DeviceNumberTest, IsReadOrRefused) {
    const NumberCase& sample = GetParam();
    const std::optional<TCurrency> number = ParseDeviceNumber(sample.Text, Hundred);
    ASSERT_EQ(number.has_value(), sample.Raw.has_value()) << sample.Text;
    if (number) {
        EXPECT_EQ(number->Raw, *sample.Raw) << sample.Text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DeviceNumberTest,
    testing::Values(NumberCase{"0", 0}, NumberCase{"12", 120'000}, NumberCase{"12.5", 125'000},
                    NumberCase{"12,50", 125'000}, NumberCase{"007.25", 72'500},
                    NumberCase{"100", 1'000'000}, NumberCase{"100.0000", 1'000'000},
                    // More than four places: rounded to four, ties to the even digit.
                    NumberCase{"1.00004", 10'000}, NumberCase{"1.00006", 10'001},
                    NumberCase{"1.00005", 10'000}, NumberCase{"1.00015", 10'002},
                    NumberCase{"1.000050001", 10'001},
                    // Rounding that crosses the maximum.
                    NumberCase{"99.99995", 1'000'000}, NumberCase{"100.00005", 1'000'000},
                    NumberCase{"100.00006", std::nullopt},
                    // Out of range, and far out: no overflow on the way.
                    NumberCase{"100.01", std::nullopt}, NumberCase{"101", std::nullopt},
                    NumberCase{"99999999999999999999999999", std::nullopt},
                    // Not the form.
                    NumberCase{"", std::nullopt}, NumberCase{"-1", std::nullopt},
                    NumberCase{"+1", std::nullopt}, NumberCase{" 1", std::nullopt},
                    NumberCase{"1 ", std::nullopt}, NumberCase{"1.", std::nullopt},
                    NumberCase{".5", std::nullopt}, NumberCase{"1.2.3", std::nullopt},
                    NumberCase{"1,2.3", std::nullopt}, NumberCase{"1e3", std::nullopt},
                    NumberCase{"1.000", 10'000}, NumberCase{"NaN", std::nullopt},
                    NumberCase{"inf", std::nullopt}, NumberCase{"0x10", std::nullopt},
                    NumberCase{"1'000", std::nullopt}));

TEST(DeviceTrainingTime, IsReadAsMillisecondsOrRefused) {
    const std::vector<std::pair<const char*, std::optional<std::int64_t>>> cases = {
        {"0:00:00", 0},
        {"1:02:03", 3'723'000},
        {"00:10:05", 605'000},
        {"9999:59:59", (9999LL * 3600 + 59 * 60 + 59) * 1000},
        {"25:03:00", 90'180'000},
        {"10000:00:00", std::nullopt},
        {"1:60:00", std::nullopt},
        {"1:00:60", std::nullopt},
        {"1:2:03", std::nullopt},
        {"1:02:3", std::nullopt},
        {":02:03", std::nullopt},
        {"-0:00:05", std::nullopt},
        {"1:02:03.5", std::nullopt},
        {"1-02-03", std::nullopt},
        {"", std::nullopt},
        {"605", std::nullopt},
    };
    for (const auto& [text, milliseconds] : cases) {
        EXPECT_EQ(ParseDeviceTrainingTime(text), milliseconds) << text;
    }
}

TEST(DeviceText, CleanTextIsUtf8WithoutControlBytes) {
    EXPECT_TRUE(IsCleanText("Strecke;1.5"));
    EXPECT_TRUE(IsCleanText("Stz2S;Gerät läuft – 😀"));
    EXPECT_FALSE(IsCleanText("Strecke;1\t5"));
    EXPECT_FALSE(IsCleanText(std::string("Puls;9\0"
                                         "2",
                                         7)));
    EXPECT_FALSE(IsCleanText("Puls;92\x7F"));
    EXPECT_FALSE(IsCleanText("Stz2S;\xC3"));             // cut short
    EXPECT_FALSE(IsCleanText("Stz2S;\xC0\xAF"));         // overlong '/'
    EXPECT_FALSE(IsCleanText("Stz2S;\xED\xA0\x80"));     // a surrogate
    EXPECT_FALSE(IsCleanText("Stz2S;\xF4\x90\x80\x80")); // beyond U+10FFFF
    EXPECT_FALSE(IsCleanText("Stz2S;\xFF"));
}

TEST(DeviceText, CutCountsCharactersNotBytes) {
    EXPECT_EQ(CutToCharacters("abc", 40), "abc");
    EXPECT_EQ(CutToCharacters("äöü", 2), "äö");
    EXPECT_EQ(CutToCharacters(std::string(50, 'x'), 40), std::string(40, 'x'));
}

TEST(DeviceText, ExcerptShowsAnyBytesPrintablyAndShort) {
    EXPECT_EQ(PrintableExcerpt("Puls;abc", 32), "Puls;abc");
    EXPECT_EQ(PrintableExcerpt(std::string("a\0b\x1B\xFFü", 7), 32), "a�b��ü");
    EXPECT_EQ(PrintableExcerpt(std::string(40, 'x'), 32), std::string(32, 'x') + "…");
    EXPECT_EQ(PrintableExcerpt("", 32), "");
}

} // namespace
