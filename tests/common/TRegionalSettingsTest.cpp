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
        EXPECT_EQ(settings.DecimalSeparator, '.') << name;
        EXPECT_EQ(settings.TimeSeparator, ':') << name;
        EXPECT_EQ(settings.ShortDateFormat, "%m/%d/%y") << name;
        EXPECT_EQ(settings.LongTimeFormat, "%H:%M:%S") << name;
    }
    std::setlocale(LC_ALL, previous.c_str());
}
