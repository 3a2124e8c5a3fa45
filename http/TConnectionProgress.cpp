#include "http/TConnectionProgress.h"

void TConnectionProgress::Sent(std::size_t bytes, TNow now) {
    FSentSinceStep += bytes;
    if (FAnswerBegun && FSentSinceStep < StepBytes) {
        return;
    }
    FAnswerBegun = true;
    FSentSinceStep %= StepBytes;
    FAwaitingHead.store(false, std::memory_order_relaxed);
    FLastStep.store(now().time_since_epoch().count(), std::memory_order_relaxed);
}

bool TConnectionProgress::AwaitingHead() const {
    return FAwaitingHead.load(std::memory_order_relaxed) &&
           !FClosing.load(std::memory_order_relaxed);
}

std::optional<TConnectionProgress::TClock::time_point> TConnectionProgress::LastStep() const {
    const TClock::rep step = FLastStep.load(std::memory_order_relaxed);
    if (step == NoStep || FClosing.load(std::memory_order_relaxed)) {
        return std::nullopt;
    }
    return TClock::time_point(TClock::duration(step));
}
