/*
 * Tests the names of workout files from both sides: building a stem from a start time, and telling
 * the program's own names from others. The stem is in local time, so the test that starts from a
 * moment sets the process's time zone through a guard, which restores it when the test ends.
 */
#include "workout/TWorkoutFileName.h"

#include "TSteppedClock.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

TEST(WorkoutFileName, IsTheLocalStartTime) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    // Months count from 0 in std::tm, so 11 is December.
    local.tm_mon = 11;
    local.tm_mday = 17;
    local.tm_hour = 18;
    local.tm_min = 5;
    local.tm_sec = 2;
    EXPECT_EQ(WorkoutFileStem(local), "2026-12-17_18-05-02");
    EXPECT_EQ(NumberedStem("2026-12-17_18-05-02", 1), "2026-12-17_18-05-02");
    EXPECT_EQ(NumberedStem("2026-12-17_18-05-02", 3), "2026-12-17_18-05-02_3");
}

// In the machine's time zone; a zone given as a rule needs no time zone data installed.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* before = std::getenv("TZ")) {
            // Copied, because setenv may invalidate the pointer that getenv returned. It stays
            // empty when TZ was unset, so that the destructor unsets it again.
            FBefore = before;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (FBefore) {
            ::setenv("TZ", FBefore->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> FBefore;
};

TEST(WorkoutFileName, TakesTheMachinesTimeZone) {
    // The offset in such a rule counts westward, so CET-1 is one hour ahead of UTC: 17:05:12 UTC
    // is 18:05:12 in December, and 19:05:12 in June under summer time.
    const TimeZone berlin("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(WorkoutFileStem(TSteppedClock::WallStart), "2026-12-17_18-05-12");
    EXPECT_EQ(WorkoutFileStem(TSteppedClock::WallStart - std::chrono::days(180)),
              "2026-06-20_19-05-12");
}

TEST(WorkoutFileName, KnowsItsOwnNamesOnly) {
    for (const char* name : {"2026-12-17_18-05-12.tcx", "2026-12-17_18-05-12_2.tcx",
                             "2026-12-17_18-05-12_12345.tcx"}) {
        EXPECT_TRUE(IsWorkoutFileName(name, TcxExtension)) << name;
    }
    for (const char* name :
         {"2026-12-17_18-05-12.journal", ".2026-12-17_18-05-12.tcx.tmp", "2026-12-17_18-05-12",
          "2026-12-17_18-05-12_.tcx", "2026-12-17_18-05-12_0.tcx", "2026-12-17_18-05-12_1x.tcx",
          "2026-12-17 18-05-12.tcx", "../2026-12-17_18-05-12.tcx", "x2026-12-17_18-05-12.tcx",
          "2026-12-17_18-05-123.tcx", ".tcx", ""}) {
        EXPECT_FALSE(IsWorkoutFileName(name, TcxExtension)) << name;
    }
    EXPECT_TRUE(IsWorkoutFileName("2026-12-17_18-05-12.journal", JournalExtension));
}

} // namespace
