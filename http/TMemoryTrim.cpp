/*
 * Idle workers give freed heap back here, on the thread that calls IdleAt. Relaxed atomics hold
 * the wish and the times, and the exchange on FLastTrim picks one caller.
 */
#include "http/TMemoryTrim.h"

#include <utility>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

void TrimTheHeap() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

} // namespace

// FLastTrim starts near the clock's minimum, so the first wish never waits for LeastInterval.
TMemoryTrim::TMemoryTrim(std::function<void()> trim)
    : FTrim(trim ? std::move(trim) : std::function<void()>(TrimTheHeap)),
      FLastTrim((TClock::time_point::min() + LeastInterval).time_since_epoch().count()) {}

void TMemoryTrim::IdleAt(TClock::time_point now) {
    if (!FWanted.load(std::memory_order_relaxed)) {
        return;
    }
    TClock::rep last = FLastTrim.load(std::memory_order_relaxed);
    if (now < TClock::time_point(TClock::duration(last)) + LeastInterval) {
        return;
    }
    // One trim for the workers that go idle together; the others leave it to it.
    if (!FLastTrim.compare_exchange_strong(last, now.time_since_epoch().count(),
                                           std::memory_order_relaxed)) {
        return;
    }
    const TClock::time_point lastLarge(
        TClock::duration(FLastLarge.load(std::memory_order_relaxed)));
    // Cleared before the trim, so a large head closing during it can ask again. With the last
    // large head at 10.0 s, a trim at 10.3 s keeps the wish and one at 11.0 s drops it.
    if (now >= lastLarge + Settle) {
        FWanted.store(false, std::memory_order_relaxed);
    }
    FTrim();
}
