#include "log/TLogHandOver.h"

#include <utility>

bool TLogHandOver::Push(TLogEntry entry) {
    const std::lock_guard lock(FMutex);
    if (FClosed) {
        return false;
    }
    const bool wasEmpty = FEntries.empty();
    FEntries.push_back(std::move(entry));
    return wasEmpty;
}

std::vector<TLogEntry> TLogHandOver::TakeAll() {
    std::vector<TLogEntry> taken;
    {
        const std::lock_guard lock(FMutex);
        taken.swap(FEntries);
    }
    return taken;
}

void TLogHandOver::Close() {
    std::vector<TLogEntry> dropped;
    {
        const std::lock_guard lock(FMutex);
        FClosed = true;
        dropped.swap(FEntries);
    }
    // The dropped entries are freed here, outside the lock.
}
