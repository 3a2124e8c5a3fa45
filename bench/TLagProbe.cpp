/*
 * Turns a repeating timer into a record of event loop delay: each tick stores how much more than
 * the interval has passed since the tick before, and both figures are computed from that list on
 * demand.
 */
#include "bench/TLagProbe.h"

#include <algorithm>

TLagProbe::TLagProbe(QObject* parent) : QObject(parent) {
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(Interval);
    connect(&FTimer, &QTimer::timeout, this, &TLagProbe::Tick);
}

void TLagProbe::Start() {
    FLags.clear();
    FLastTick = std::chrono::steady_clock::now();
    FTimer.start();
}

void TLagProbe::Stop() {
    FTimer.stop();
}

void TLagProbe::Tick() {
    const auto now = std::chrono::steady_clock::now();
    const auto late = std::chrono::duration_cast<std::chrono::microseconds>(now - FLastTick) -
                      std::chrono::microseconds(Interval);
    // A tick that comes early counts as zero, not as a negative lag.
    FLags.push_back(std::max(late, std::chrono::microseconds::zero()));
    FLastTick = now;
}

std::chrono::microseconds TLagProbe::MaxLag() const {
    return FLags.empty() ? std::chrono::microseconds::zero()
                         : *std::max_element(FLags.begin(), FLags.end());
}

std::chrono::microseconds TLagProbe::P99Lag() const {
    if (FLags.empty()) {
        return std::chrono::microseconds::zero();
    }
    std::vector<std::chrono::microseconds> sorted = FLags;
    // Integer form of the rounded-up rank, made zero-based: 200 ticks give 19899 / 100 - 1 = 197,
    // one tick gives 0.
    const std::size_t index = (sorted.size() * 99 + 99) / 100 - 1;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(index),
                     sorted.end());
    return sorted[index];
}
