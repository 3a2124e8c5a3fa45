#include "log/TLogTimeStamp.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace {

TDateTime At(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
    return EncodeDateTime(TDateTimeFields{year, month, day, hour, minute, second, ms});
}

TRegionalSettings Settings(std::string shortDate, std::string longTime) {
    TRegionalSettings settings;
    settings.ShortDateFormat = std::move(shortDate);
    settings.LongTimeFormat = std::move(longTime);
    return settings;
}

// The tests run in the C locale, whose AM/PM strings are "AM" and "PM".
TEST(FormatLogTimeStamp, RendersDateAndTimeByTheRegionalSettings) {
    const TRegionalSettings german = GermanRegionalSettings();
    const TRegionalSettings twelveHour = Settings("%d.%m.%Y", "%I:%M:%S %p");
    const struct {
        TDateTime Stamp;
        TRegionalSettings Settings;
        std::string Expected;
    } cases[] = {
        {At(2024, 12, 14, 9, 5, 7), german, "14.12.2024 09:05:07"},
        {At(2024, 12, 14, 9, 5, 7, 999), german, "14.12.2024 09:05:07"},
        {At(2024, 12, 14, 0, 0, 0, 500), german, "14.12.2024"},
        {At(2024, 12, 14, 0, 0, 0), german, "14.12.2024"},
        {At(2024, 12, 14, 0, 0, 1), german, "14.12.2024 00:00:01"},
        {At(2024, 12, 14, 0, 1, 0), german, "14.12.2024 00:01:00"},
        {At(2024, 12, 14, 23, 59, 59, 999), german, "14.12.2024 23:59:59"},
        {At(2024, 2, 29, 12, 0, 0), german, "29.02.2024 12:00:00"},
        {At(2024, 12, 14, 21, 5, 7), twelveHour, "14.12.2024 09:05:07 PM"},
        {At(2024, 12, 14, 0, 30, 0), twelveHour, "14.12.2024 12:30:00 AM"},
        {At(2024, 12, 14, 12, 0, 0), twelveHour, "14.12.2024 12:00:00 PM"},
        {At(2024, 12, 14, 9, 5, 7), Settings("%m/%d/%y", "%r"), "12/14/24 09:05:07 AM"},
        {At(2024, 12, 14, 9, 5, 7), Settings("%Y-%m-%d", "%p %I:%M:%S"), "2024-12-14 AM 09:05:07"},
        // Formats that name the weekday or the day of the year get them right too.
        {At(2024, 12, 14, 0, 0, 0), Settings("%a %d.%m.%Y", ""), "Sat 14.12.2024"},
        {At(2024, 12, 31, 0, 0, 0), Settings("%j/%Y", ""), "366/2024"},
        {At(1969, 12, 31, 0, 0, 0), Settings("%A %d.%m.%Y", ""), "Wednesday 31.12.1969"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatLogTimeStamp(c.Stamp, c.Settings), c.Expected)
            << "formats '" << c.Settings.ShortDateFormat << "' '" << c.Settings.LongTimeFormat
            << "'";
    }
}

TEST(FormatLogTimeStamp, HandlesEmptyAndLongFormats) {
    const TDateTime stamp = At(2024, 12, 14, 9, 5, 7);
    EXPECT_EQ(FormatLogTimeStamp(stamp, Settings("", "%H:%M")), " 09:05");
    EXPECT_EQ(FormatLogTimeStamp(stamp, Settings("%d.%m.%Y", "")), "14.12.2024 ");

    std::string longFormat;
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        longFormat += "%Y-";
        expected += "2024-";
    }
    EXPECT_EQ(FormatLogTimeStamp(At(2024, 12, 14, 0, 0, 0), Settings(longFormat, "")), expected);
}

} // namespace
