/*
 * Decides which connections a full server gives up, from their progress and peer addresses alone;
 * nothing is ended here. PlanShedding walks the candidates once, asks the other functions about
 * each and returns indices into `serving`, so the caller must keep that order until it has applied
 * the plan. Times are compared with the `now` passed in, so one look judges all candidates by the
 * same moment.
 */
#include "http/TOverloadRules.h"

#include <algorithm>

bool HeadOverdueWhenFull(const TConnectionProgress& progress,
                         TConnectionProgress::TClock::time_point now) {
    return progress.AwaitingHead() && now - progress.Accepted() >= FullServerHeadGrace;
}

std::optional<TConnectionProgress::TClock::duration>
StallWhenFull(const TConnectionProgress& progress, TConnectionProgress::TClock::time_point now) {
    if (!progress.SendWaiting()) {
        return std::nullopt;
    }
    // Judged by the last look, not by now: a step the peer took since is not known yet, and up
    // to a look period can pass before the worker looks again.
    const auto lastLook = progress.LastLook();
    const auto lastStep = progress.LastStep();
    const auto leadUntil = progress.LeadUntil();
    // With the five second window, a last look at 20 s, a last step at 14 s and a lead until 17 s
    // pass both tests: 6 s without a step, 3 s behind. At 20.5 s the result is then 3.5 s.
    if (!lastLook || !lastStep || !leadUntil || *lastLook - *lastStep < FullServerStallWindow ||
        *lastLook - *leadUntil <= FullServerBehindSlack) {
        return std::nullopt;
    }
    return now - *leadUntil;
}

std::optional<TPeerAddress> CrowdingAddress(std::span<const TShedCandidate> serving,
                                            std::span<const TPeerAddress> waitingPeers) {
    // Counts candidates already shed too, since they hold their workers until they return.
    const auto workersOf = [serving](TPeerAddress peer) {
        return static_cast<std::size_t>(std::ranges::count(serving, peer, &TShedCandidate::Peer));
    };
    std::optional<TPeerAddress> most;
    std::size_t mostWorkers = 0;
    for (const TShedCandidate& candidate : serving) {
        const std::size_t workers = workersOf(candidate.Peer);
        // Strictly more, so on a tie the address that comes first in `serving` stays.
        if (workers > mostWorkers) {
            mostWorkers = workers;
            most = candidate.Peer;
        }
    }
    for (const TPeerAddress waiting : waitingPeers) {
        // Two fewer, because a smaller gap would only swap the roles: 5 against 4 would become 4
        // against 5, while 6 against 4 becomes 5 against 5.
        if (most && waiting != *most && workersOf(waiting) + 2 <= mostWorkers) {
            return most;
        }
    }
    return std::nullopt;
}

// How far behind the pace a connection whose send waits is, for a crowding address; none for one
// that is not sending or not waiting.
std::optional<TConnectionProgress::TClock::duration>
BehindWhenCrowding(const TConnectionProgress& progress,
                   TConnectionProgress::TClock::time_point now) {
    const auto leadUntil = progress.LeadUntil();
    if (!progress.SendWaiting() || !leadUntil) {
        return std::nullopt;
    }
    // No stall window or slack applies here, and the value is negative for a peer still ahead of
    // the pace. Such a connection can be chosen too.
    return now - *leadUntil;
}

TShedPlan PlanShedding(std::span<const TShedCandidate> serving, std::size_t waiting,
                       TConnectionProgress::TClock::time_point now,
                       std::span<const TPeerAddress> waitingPeers) {
    TShedPlan plan;
    std::size_t beingShed = 0;
    std::optional<TConnectionProgress::TClock::duration> longestStall;
    const std::optional<TPeerAddress> crowding = CrowdingAddress(serving, waitingPeers);
    std::optional<TConnectionProgress::TClock::duration> furthestOfCrowd;
    std::optional<std::size_t> endOfCrowd;
    for (std::size_t index = 0; index < serving.size(); ++index) {
        const TShedCandidate& candidate = serving[index];
        const bool ofCrowd = crowding && candidate.Peer == *crowding;
        if (HeadOverdueWhenFull(*candidate.Progress, now) ||
            (ofCrowd && candidate.Progress->AwaitingHead())) {
            plan.StopReading.push_back(index);
        }
        if (waiting > 0 && candidate.Progress->Lingering()) {
            plan.EndLingering.push_back(index);
        }
        // A connection ended earlier is not chosen again, but it counts as a worker about to come
        // free.
        if (candidate.Shed) {
            ++beingShed;
            continue;
        }
        const auto stall = StallWhenFull(*candidate.Progress, now);
        if (stall && (!longestStall || *stall > *longestStall)) {
            longestStall = stall;
            plan.End = index;
        }
        if (ofCrowd) {
            const auto behind = BehindWhenCrowding(*candidate.Progress, now);
            if (behind && (!furthestOfCrowd || *behind > *furthestOfCrowd)) {
                furthestOfCrowd = behind;
                endOfCrowd = index;
            }
        }
    }
    // The crowding address goes first, even when another address has a longer stall.
    if (endOfCrowd) {
        plan.End = endOfCrowd;
    }
    // With two waiting and two on their way out, no further answer is ended; with none waiting,
    // this holds at once.
    if (beingShed >= waiting) {
        plan.End.reset();
    }
    return plan;
}
