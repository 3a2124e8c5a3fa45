#include "http/TMemoryTrim.h"

#include <chrono>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

constexpr std::size_t Large = TMemoryTrim::LargeHeadBytes;

} // namespace

// Only a large head asks for a trim, and only an idle server trims.
TEST(TMemoryTrimTest, AnIdleServerTrimsAfterLargeHeadsOnly) {
    int trims = 0;
    TMemoryTrim trim([&trims] { ++trims; });
    const auto start = TMemoryTrim::TClock::now();
    trim.Served(Large - 1, start);
    trim.IdleAt(start);
    EXPECT_EQ(trims, 0) << "ordinary requests never trim";

    trim.Served(Large, start);
    EXPECT_EQ(trims, 0) << "not while serving";
    trim.IdleAt(start + TMemoryTrim::Settle);
    EXPECT_EQ(trims, 1);
    trim.IdleAt(start + 2 * TMemoryTrim::Settle);
    EXPECT_EQ(trims, 1) << "once per burst";
}

// A flood that goes idle between its requests is trimmed at most every LeastInterval, and the
// wish stays until a trim that comes Settle after the last large head, when what the burst left
// has been freed.
TEST(TMemoryTrimTest, AFloodIsTrimmedAtIntervalsAndOnceMoreWhenItHasSettled) {
    int trims = 0;
    TMemoryTrim trim([&trims] { ++trims; });
    const auto start = TMemoryTrim::TClock::now();
    const auto interval = TMemoryTrim::LeastInterval;
    trim.Served(Large, start);
    trim.IdleAt(start);
    trim.Served(Large, start + interval / 2);
    trim.IdleAt(start + interval / 2);
    EXPECT_EQ(trims, 1) << "too soon after the last";
    trim.IdleAt(start + interval);
    EXPECT_EQ(trims, 2);
    trim.IdleAt(start + interval + interval / 2);
    EXPECT_EQ(trims, 2);
    trim.IdleAt(start + interval / 2 + TMemoryTrim::Settle);
    EXPECT_EQ(trims, 3) << "the wish was kept until the burst settled";
    trim.IdleAt(start + 10 * TMemoryTrim::Settle);
    EXPECT_EQ(trims, 3);
}
