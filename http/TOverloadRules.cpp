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
    const auto lastStep = progress.LastStep();
    if (!lastStep || now - *lastStep < FullServerStallWindow) {
        return std::nullopt;
    }
    return now - *lastStep;
}
