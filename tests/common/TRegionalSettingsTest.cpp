#include "common/TRegionalSettings.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

TEST(TRegionalSettings, TimeSeparatorIsWhatStandsBetweenHoursAndMinutes) {
    const struct {
        const char* LongTimeFormat;
        char Separator;
    } cases[] = {
        {"%H:%M:%S", ':'},    // most locales
        {"%H.%M.%S", '.'},    // Finnish, Danish
        {"%I:%M:%S %p", ':'}, // 12-hour locales
        {"%r", ':'},
        {"%T", ':'},
        {"%p %I:%M:%S", ':'}, // the AM/PM mark first, as in some Asian locales
        {"%l.%M.%S", '.'},    // an hour padded with a blank
        {"%Hh%Mm%Ss", 'h'},
        {"%H-%M-%S", '-'},
        {"%H", ':'}, // nothing to separate
        {"", ':'},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(TimeSeparatorOf(testCase.LongTimeFormat), testCase.Separator)
            << '"' << testCase.LongTimeFormat << '"';
    }
}

TEST(TRegionalSettings, ReadsTheCLocaleAsItIs) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"C", "C.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) == nullptr) {
            continue;
        }
        const TRegionalSettings settings = ReadRegionalSettings();
        EXPECT_EQ(settings.DecimalSeparator, ".") << name;
        EXPECT_EQ(settings.TimeSeparator, ':') << name;
        EXPECT_EQ(settings.ShortDateFormat, "%m/%d/%y") << name;
        EXPECT_EQ(settings.LongTimeFormat, "%H:%M:%S") << name;
    }
    std::setlocale(LC_ALL, previous.c_str());
}

// Restores the C locale that was set before, also when a check fails.
class TLocaleTest : public ::testing::Test {
protected:
    void TearDown() override { std::setlocale(LC_ALL, FPrevious.c_str()); }

private:
    std::string FPrevious = std::setlocale(LC_ALL, nullptr);
};

TEST_F(TLocaleTest, DecimalSeparatorIsTheWholeFirstCharacter) {
    // ps_AF writes U+066B, two bytes in UTF-8; the first byte alone would be invalid on the wire.
    const struct {
        const char* Locale;
        const char* Separator;
    } cases[] = {{"de_DE.UTF-8", ","}, {"en_US.UTF-8", "."}, {"ps_AF.UTF-8", "\xd9\xab"}};
    std::string missing;
    for (const auto& testCase : cases) {
        if (std::setlocale(LC_ALL, testCase.Locale) == nullptr) {
            missing += std::string(" ") + testCase.Locale;
            continue;
        }
        EXPECT_EQ(ReadRegionalSettings().DecimalSeparator, testCase.Separator) << testCase.Locale;
    }
    if (!missing.empty()) {
        GTEST_SKIP() << "not installed here (Debian package locales-all):" << missing;
    }
}

TEST_F(TLocaleTest, FirstCharacterTakesAllItsBytesOrNothing) {
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) {
        GTEST_SKIP() << "C.UTF-8 is not available here";
    }
    const struct {
        const char* Text;
        std::string Expected;
    } cases[] = {
        {",x", ","},
        {"\xd9\xab", "\xd9\xab"},
        {"\xe2\x80\xa4.", "\xe2\x80\xa4"}, // U+2024, three bytes
        {"\xd9", ""},                      // cut off after its first byte
        {"\xab,", ""},                     // a continuation byte first
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(FirstCharacterOf(testCase.Text), testCase.Expected)
            << (testCase.Text ? testCase.Text : "null");
    }
}
