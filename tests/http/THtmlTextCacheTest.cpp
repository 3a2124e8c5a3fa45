/*
 * Exercises a cache that hands back a file's text only for the exact file state it was kept under.
 * Every cache here runs on a clock frozen at one instant, and keys are dated backwards from it, so
 * a file's age is exact and no test has to sleep. The tests call Keep, then Find, and read Count
 * and TextBytes to see what was dropped.
 */
#include "http/THtmlTextCache.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

const auto Now = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));

std::int64_t NsAt(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

// A file last changed `age` before Now.
THtmlTextKey KeyOf(std::uint64_t inode, std::chrono::nanoseconds age = 10s, std::int64_t size = 5) {
    const std::int64_t changed = NsAt(Now) - age.count();
    // The changed time is the later of the two by 1000 ns, so `age` is measured from it.
    return {7, inode, size, changed - 1000, changed};
}

// The length is independent of the key's Size, which stays 5 by default.
THtmlTextCache::TText Text(std::size_t size, char fill = 'x') {
    return std::make_shared<const std::string>(size, fill);
}

THtmlTextCache CacheAtNow(THtmlTextCacheLimits limits = {}) {
    return THtmlTextCache(limits, [] { return Now; });
}

} // namespace

TEST(THtmlTextCacheTest, KeepsTheTextOfASettledFileForThatStateOnly) {
    auto cache = CacheAtNow();
    const THtmlTextKey key = KeyOf(1);
    const auto text = Text(5);
    cache.Keep(key, text);
    // Compares pointers, so the very same string must come back, not an equal copy.
    EXPECT_EQ(cache.Find(key), text);

    // Any other state of the same file misses, and its old text is let go.
    THtmlTextKey other[] = {key, key, key};
    other[0].Size += 1;
    other[1].ModifiedNs += 1;
    other[2].ChangedNs += 1;
    for (const auto& state : other) {
        // Kept anew each round, because the miss below empties the cache.
        cache.Keep(key, text);
        EXPECT_EQ(cache.Find(state), nullptr);
        EXPECT_EQ(cache.Count(), 0u);
    }
    // Another file on another device is another file.
    THtmlTextKey elsewhere = key;
    elsewhere.Device += 1;
    cache.Keep(key, text);
    EXPECT_EQ(cache.Find(elsewhere), nullptr);
    EXPECT_EQ(cache.Find(key), text);
}

TEST(THtmlTextCacheTest, KeepsOnlySettledFilesAndSmallTexts) {
    auto cache = CacheAtNow({.MaxTextBytes = 100, .MaxTotalBytes = 1000, .SettleTime = 3s});
    // One millisecond too young, then dated in the future, then one byte too long.
    cache.Keep(KeyOf(1, 2999ms), Text(5));
    cache.Keep(KeyOf(2, -1s), Text(5));
    cache.Keep(KeyOf(3, 3s), Text(101));
    EXPECT_EQ(cache.Count(), 0u);

    // Exactly at both limits is still accepted.
    cache.Keep(KeyOf(4, 3s), Text(100));
    EXPECT_NE(cache.Find(KeyOf(4, 3s)), nullptr);

    // A later state that may not be kept still replaces the earlier one.
    cache.Keep(KeyOf(4, 1s), Text(100));
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.TextBytes(), 0u);
}

TEST(THtmlTextCacheTest, TheTextsUsedLeastRecentlyMakeRoom) {
    auto cache = CacheAtNow({.MaxTextBytes = 10, .MaxTotalBytes = 25, .SettleTime = 3s});
    cache.Keep(KeyOf(1), Text(10, 'a'));
    cache.Keep(KeyOf(2), Text(10, 'b'));
    // This lookup makes 1 more recent than 2, so 2 goes when a third text would bring 20 bytes to
    // 30, over 25.
    ASSERT_NE(cache.Find(KeyOf(1)), nullptr);
    cache.Keep(KeyOf(3), Text(10, 'c'));

    EXPECT_EQ(cache.Find(KeyOf(2)), nullptr);
    EXPECT_EQ(*cache.Find(KeyOf(1)), std::string(10, 'a'));
    EXPECT_EQ(*cache.Find(KeyOf(3)), std::string(10, 'c'));
    EXPECT_EQ(cache.Count(), 2u);
    EXPECT_EQ(cache.TextBytes(), 20u);

    // A text handed out stays whole after its file has left the cache.
    const auto held = cache.Find(KeyOf(1));
    // The lookup above made 1 the newest, so this pushes out 3 and only the next one pushes out 1.
    cache.Keep(KeyOf(4), Text(10, 'd'));
    cache.Keep(KeyOf(5), Text(10, 'e'));
    EXPECT_EQ(cache.Find(KeyOf(1)), nullptr);
    EXPECT_EQ(*held, std::string(10, 'a'));
}

TEST(THtmlTextCacheTest, ManyThreadsKeepAndFindAtOnce) {
    auto cache = CacheAtNow({.MaxTextBytes = 64, .MaxTotalBytes = 256, .SettleTime = 3s});
    std::vector<std::jthread> threads;
    for (std::uint64_t thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&cache, thread] {
            for (std::uint64_t round = 0; round < 2000; ++round) {
                // Steps of 7 modulo 13 visit all 13 inodes. Their texts total 390 bytes, over the
                // limit of 256, so threads keep displacing each other's entries.
                const std::uint64_t inode = (round * 7 + thread) % 13;
                const auto size = static_cast<std::size_t>(inode * 5);
                if (const auto text = cache.Find(KeyOf(inode))) {
                    EXPECT_EQ(text->size(), size);
                } else {
                    cache.Keep(KeyOf(inode), Text(size));
                }
            }
        });
    }
    // Destroying a jthread joins it, so the total is read after all work has ended.
    threads.clear();
    EXPECT_LE(cache.TextBytes(), 256u);
}
