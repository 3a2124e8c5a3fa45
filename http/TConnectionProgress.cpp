#include "http/TConnectionProgress.h"

#include <algorithm>

namespace {

// The time a reader at the pace takes for `bytes`. Beyond a few gigabytes the lead is at its
// most anyway.
std::chrono::nanoseconds PaceTimeOf(std::uint64_t bytes) {
    constexpr std::uint64_t MostCounted = std::uint64_t{1} << 31;
    const auto stepNs =
        static_cast<std::uint64_t>(std::chrono::nanoseconds(TConnectionProgress::StepTime).count());
    return std::chrono::nanoseconds(static_cast<std::int64_t>(
        std::min(bytes, MostCounted) * stepNs / TConnectionProgress::StepBytes));
}

} // namespace

void TConnectionProgress::BeginAnswer(TClock::time_point now) {
    FAnswerBegun = true;
    FAwaitingHead.store(false, std::memory_order_relaxed);
    FLastStep.store(now.time_since_epoch().count(), std::memory_order_relaxed);
    FLeadUntil.store(now.time_since_epoch().count(), std::memory_order_relaxed);
}

void TConnectionProgress::SendWaits(std::optional<std::uint64_t> acknowledged,
                                    TClock::time_point now) {
    FSendWaits.store(true, std::memory_order_relaxed);
    // Counted from the last step seen, not in fixed steps: the count is looked at now and then,
    // and a step is only as recent as the look that saw it.
    if (acknowledged && *acknowledged >= FAcknowledgedAtStep + StepBytes) {
        FAcknowledgedAtStep = *acknowledged;
        FLastStep.store(now.time_since_epoch().count(), std::memory_order_relaxed);
    }
    if (acknowledged && *acknowledged > FAcknowledgedAtLook) {
        const TClock::time_point leadUntil(
            TClock::duration(FLeadUntil.load(std::memory_order_relaxed)));
        const auto gained = leadUntil + PaceTimeOf(*acknowledged - FAcknowledgedAtLook);
        FAcknowledgedAtLook = *acknowledged;
        FLeadUntil.store(
            std::min<TClock::time_point>(gained, now + MostLead).time_since_epoch().count(),
            std::memory_order_relaxed);
    }
    // After the step, so that a reader of the look sees the step it found.
    FLastLook.store(now.time_since_epoch().count(), std::memory_order_release);
}

bool TConnectionProgress::AwaitingHead() const {
    return FAwaitingHead.load(std::memory_order_relaxed) &&
           !FClosing.load(std::memory_order_relaxed);
}

bool TConnectionProgress::SendWaiting() const {
    return FSendWaits.load(std::memory_order_relaxed) && !FClosing.load(std::memory_order_relaxed);
}

std::optional<TConnectionProgress::TClock::time_point> TConnectionProgress::LastStep() const {
    const TClock::rep step = FLastStep.load(std::memory_order_relaxed);
    if (step == NoStep || FClosing.load(std::memory_order_relaxed)) {
        return std::nullopt;
    }
    return TClock::time_point(TClock::duration(step));
}

std::optional<TConnectionProgress::TClock::time_point> TConnectionProgress::LeadUntil() const {
    const TClock::rep lead = FLeadUntil.load(std::memory_order_relaxed);
    if (lead == NoStep || FClosing.load(std::memory_order_relaxed)) {
        return std::nullopt;
    }
    return TClock::time_point(TClock::duration(lead));
}

std::optional<TConnectionProgress::TClock::time_point> TConnectionProgress::LastLook() const {
    const TClock::rep look = FLastLook.load(std::memory_order_acquire);
    if (look == NoStep) {
        return std::nullopt;
    }
    return TClock::time_point(TClock::duration(look));
}
