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
