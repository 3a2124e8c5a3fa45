#include "http/TPeerReplies.h"

#include <chrono>
#include <gtest/gtest.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct TGoneCase {
    const char* Name;
    std::chrono::milliseconds SinceLastReply;
    unsigned UnansweredProbes;
    unsigned InFlight;
    bool Gone;
};

} // namespace

// A reader that pauses leaves its window closed for as long as it likes, and its system answers
// the probes, which come up to two minutes apart: silence alone says nothing. Only silence while
// data or several probes went unanswered does.
TEST(TPeerRepliesTest, OnlyAPeerSilentWhileItWasSentSomethingSeemsGone) {
    constexpr auto Limit = 30s;
    const std::vector<TGoneCase> cases = {
        {"paused, probes answered, long since the last", 110s, 0, 0, false},
        {"paused, a probe on its way right now", 110s, 1, 0, false},
        {"paused, one probe lost and the next on its way", 110s, 2, 0, false},
        {"three probes unanswered", 31s, 3, 0, true},
        {"three probes unanswered, but an answer lately", 29s, 3, 0, false},
        {"data unanswered for the limit", 30s, 0, 4, true},
        {"data on its way, answered lately", 200ms, 0, 40, false},
    };
    for (const TGoneCase& c : cases) {
        TPeerReplies replies;
        replies.SinceLastReply = c.SinceLastReply;
        replies.UnansweredProbes = c.UnansweredProbes;
        replies.InFlight = c.InFlight;
        EXPECT_EQ(PeerSeemsGone(replies, Limit), c.Gone) << c.Name;
    }
}
