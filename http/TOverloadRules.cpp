#include "http/TOverloadRules.h"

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
    if (!lastLook || !lastStep || !leadUntil || *lastLook - *lastStep < FullServerStallWindow ||
        *lastLook - *leadUntil <= FullServerBehindSlack) {
        return std::nullopt;
    }
    return now - *leadUntil;
}

TShedPlan PlanShedding(std::span<const TShedCandidate> serving, std::size_t waiting,
                       TConnectionProgress::TClock::time_point now) {
    TShedPlan plan;
    std::size_t beingShed = 0;
    std::optional<TConnectionProgress::TClock::duration> longestStall;
    for (std::size_t index = 0; index < serving.size(); ++index) {
        const TShedCandidate& candidate = serving[index];
        if (HeadOverdueWhenFull(*candidate.Progress, now)) {
            plan.StopReading.push_back(index);
        }
        if (waiting > 0 && candidate.Progress->Lingering()) {
            plan.EndLingering.push_back(index);
        }
        if (candidate.Shed) {
            ++beingShed;
            continue;
        }
        const auto stall = StallWhenFull(*candidate.Progress, now);
        if (stall && (!longestStall || *stall > *longestStall)) {
            longestStall = stall;
            plan.End = index;
        }
    }
    if (beingShed >= waiting) {
        plan.End.reset();
    }
    return plan;
}
