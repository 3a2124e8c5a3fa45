#include "firmware/core/TTurnSignal.h"

#include "firmware/core/TBoardSettings.h"

TTurnSignal::TTurnSignal(bool active, uint32_t nowMs) : FActive(active), FSinceMs(nowMs) {}

bool TTurnSignal::Change(bool active, uint32_t nowMs) {
    if (active == FActive) {
        return false;
    }
    const bool turn = active && nowMs - FSinceMs >= TurnReleaseMs;
    FActive = active;
    FSinceMs = nowMs;
    return turn;
}

bool TTurnSignal::Stuck(uint32_t nowMs) const {
    return FActive && nowMs - FSinceMs >= TurnStuckMs;
}
