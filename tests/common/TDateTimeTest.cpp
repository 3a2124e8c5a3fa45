/*
 * Checks that EncodeDateTime and DecodeDateTime are inverses between calendar fields and
 * milliseconds counted from the start of 1970. A table of fixed moments pins absolute values, then
 * a walk through the calendar compares each decoded day with a date counted up by the helpers
 * here. The helpers carry their own leap-year rule, so the expected dates do not depend on the
 * code under test.
 */
#include "common/TDateTime.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

constexpr std::int64_t MsPerDay = 86'400'000;

bool IsLeapYear(int year) {
    // 1900 and 2100 divide by 100 but not by 400 and have no 29 February; 1600 and 2000 have one.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12; the walk below keeps it so by rolling over before the next call.
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool SameFields(const TDateTimeFields& a, const TDateTimeFields& b) {
    return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour &&
           a.Minute == b.Minute && a.Second == b.Second && a.Millisecond == b.Millisecond;
}

std::string Text(const TDateTimeFields& f) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", f.Year, f.Month, f.Day,
                  f.Hour, f.Minute, f.Second, f.Millisecond);
    return text;
}

} // namespace

TEST(TDateTime, KnownMomentsEncodeAndDecodeBothWays) {
    const struct {
        TDateTimeFields Fields;
        std::int64_t LocalMs;
    } cases[] = {
        {{1970, 1, 1, 0, 0, 0, 0}, 0},
        {{1969, 12, 31, 23, 59, 59, 999}, -1},
        {{1969, 12, 31, 0, 0, 0, 0}, -MsPerDay},
        {{1969, 12, 30, 23, 59, 59, 999}, -MsPerDay - 1},
        {{2000, 2, 29, 12, 34, 56, 789}, 951'827'696'789},
        {{2024, 2, 29, 0, 0, 0, 0}, 19782 * MsPerDay},
        {{1900, 3, 1, 0, 0, 0, 0}, -25508 * MsPerDay},
        {{1600, 2, 29, 6, 0, 0, 1}, -135081 * MsPerDay + 6 * 3'600'000 + 1},
        {{2100, 3, 1, 0, 0, 0, 0}, 47541 * MsPerDay},
        {{1, 1, 1, 0, 0, 0, 0}, -719162 * MsPerDay},
        {{9999, 12, 31, 23, 59, 59, 999}, 2932897 * MsPerDay - 1},
    };
    // Moments before 1970 need the day rounded down: -1 is the last millisecond of 1969-12-31,
    // whereas integer division by MsPerDay would cut it to day 0.
    for (const auto& testCase : cases) {
        EXPECT_EQ(EncodeDateTime(testCase.Fields).LocalMs, testCase.LocalMs)
            << Text(testCase.Fields);
        const TDateTimeFields decoded = DecodeDateTime(TDateTime{testCase.LocalMs});
        EXPECT_TRUE(SameFields(decoded, testCase.Fields))
            << testCase.LocalMs << " decoded as " << Text(decoded) << ", expected "
            << Text(testCase.Fields);
    }
}

// Every day from year 1 to 9999 follows the one before it by the calendar's own rules, and each
// moment comes back unchanged from its fields: no leap day lost or invented, none doubled.
TEST(TDateTime, EveryDayOfTheCalendarFollowsItsPredecessorAndRoundTrips) {
    const std::int64_t firstDay = -719162;
    const std::int64_t lastDay = 2932896;
    // A time of day with every field non-zero, so that no field is left out by accident.
    const std::int64_t timeOfDay = ((13 * 60 + 24) * 60 + 35) * 1000 + 246;
    TDateTimeFields expected{1, 1, 1, 13, 24, 35, 246};
    int failures = 0;
    for (std::int64_t day = firstDay; day <= lastDay && failures < 5; ++day) {
        const TDateTime moment{day * MsPerDay + timeOfDay};
        const TDateTimeFields decoded = DecodeDateTime(moment);
        if (!SameFields(decoded, expected) || EncodeDateTime(decoded) != moment) {
            ADD_FAILURE() << "day " << day << " decoded as " << Text(decoded) << ", expected "
                          << Text(expected);
            ++failures;
        }
        // The expected date moves on even after a mismatch. 28 February 2023 steps to day 29,
        // which exceeds 28 and becomes 1 March; in 2024 day 29 stands.
        if (++expected.Day > DaysInMonth(expected.Year, expected.Month)) {
            expected.Day = 1;
            if (++expected.Month > 12) {
                expected.Month = 1;
                ++expected.Year;
            }
        }
    }
    // The step after 9999-12-31 lands in year 10000, so a walk cut short by five failures fails
    // here too.
    EXPECT_EQ(expected.Year, 10000);
}
