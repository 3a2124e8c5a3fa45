#include "firmware/core/TTurnSignal.h"

#include "firmware/core/TBoardSettings.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct TEdge {
    std::uint32_t AtMs;
    bool Active;
};

struct TCase {
    std::string Name;
    bool StartsActive;
    std::vector<TEdge> Edges;
    int Turns;
};

int TurnsOf(const TCase& c, std::uint32_t startMs) {
    TTurnSignal signal(c.StartsActive, startMs);
    int turns = 0;
    for (const TEdge& edge : c.Edges) {
        turns += signal.Change(edge.Active, startMs + edge.AtMs) ? 1 : 0;
    }
    return turns;
}

TEST(TTurnSignalTest, ATurnIsTheLineBecomingActiveAfterAReleaseOfAFewMilliseconds) {
    const TCase cases[] = {
        {"one clean pulse", false, {{100, true}, {130, false}}, 1},
        {"bounces as the contact closes",
         false,
         {{100, true}, {100, false}, {101, true}, {101, false}, {102, true}, {130, false}},
         1},
        {"bounces as it opens",
         false,
         {{100, true}, {130, false}, {131, true}, {132, false}, {133, true}, {133, false}},
         1},
        {"released exactly long enough",
         false,
         {{100, true}, {130, false}, {130 + TurnReleaseMs, true}},
         2},
        {"released a millisecond too short",
         false,
         {{100, true}, {130, false}, {129 + TurnReleaseMs, true}},
         1},
        {"the same level twice is no edge",
         false,
         {{100, true}, {101, true}, {130, false}, {131, false}, {200, true}},
         2},
        {"a bounce right after power-on", false, {{2, true}, {3, false}, {50, true}}, 1},
        {"started with the magnet at the sensor", true, {{100, true}, {400, true}}, 0},
        {"started active, then released", true, {{100, false}, {400, true}}, 1},
        {"fast but clean, 50 turns a second",
         false,
         {{20, true}, {25, false}, {40, true}, {45, false}, {60, true}, {65, false}},
         3},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(TurnsOf(c, 0), c.Turns) << c.Name;
        // The same once the millisecond clock wraps around in the middle.
        EXPECT_EQ(TurnsOf(c, 0xFFFFFFFFU - 110), c.Turns) << c.Name << ", clock wrapping";
    }
}

TEST(TTurnSignalTest, ALineHeldActiveLooksStuckUntilItIsReleased) {
    TTurnSignal signal(false, 0);
    EXPECT_FALSE(signal.Stuck(60000));
    signal.Change(true, 1000);
    EXPECT_FALSE(signal.Stuck(1000 + TurnStuckMs - 1));
    EXPECT_TRUE(signal.Stuck(1000 + TurnStuckMs));
    EXPECT_TRUE(signal.Stuck(1000 + 10 * TurnStuckMs));
    signal.Change(false, 1000 + 10 * TurnStuckMs);
    EXPECT_FALSE(signal.Stuck(1000 + 10 * TurnStuckMs));
    EXPECT_FALSE(signal.Stuck(1000 + 20 * TurnStuckMs));
}

TEST(TTurnSignalTest, ABoardStartedOnAStuckLineReportsItAfterTheSameTime) {
    TTurnSignal signal(true, 500);
    EXPECT_FALSE(signal.Stuck(500 + TurnStuckMs - 1));
    EXPECT_TRUE(signal.Stuck(500 + TurnStuckMs));
}

} // namespace
