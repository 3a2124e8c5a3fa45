#include "http/TServingConnections.h"

#include "http/TCustomIpClient.h"
#include "http/TOverloadRules.h"

#include <optional>

TServingConnections::TServingConnections(std::size_t most) {
    FEntries.reserve(most);
}

void TServingConnections::Add(TCustomIpClient& client) {
    const std::lock_guard lock(FLock);
    FEntries.push_back({&client, false});
    if (FEnding) {
        client.Abort();
    }
}

void TServingConnections::Remove(TCustomIpClient& client) {
    const std::lock_guard lock(FLock);
    std::erase_if(FEntries, [&client](const TEntry& entry) { return entry.Client == &client; });
}

void TServingConnections::EndAll() {
    const std::lock_guard lock(FLock);
    FEnding = true;
    // shutdown() does not wait; the lock keeps each connection from being closed meanwhile.
    for (const TEntry& entry : FEntries) {
        entry.Client->Abort();
    }
}

bool TServingConnections::ShedForWaiting(std::size_t waiting) {
    const auto now = TConnectionProgress::TClock::now();
    const std::lock_guard lock(FLock);
    bool headOverdue = false;
    std::size_t beingShed = 0;
    TEntry* slowest = nullptr;
    std::optional<TConnectionProgress::TClock::duration> longestStall;
    for (TEntry& entry : FEntries) {
        const TConnectionProgress& progress = entry.Client->Progress();
        if (HeadOverdueWhenFull(progress, now)) {
            entry.Client->StopReading();
            headOverdue = true;
        }
        if (entry.Shed) {
            ++beingShed;
            continue;
        }
        const auto stall = StallWhenFull(progress, now);
        if (stall && (!longestStall || *stall > *longestStall)) {
            longestStall = stall;
            slowest = &entry;
        }
    }
    // One at a time, and only while fewer are on their way out than connections wait.
    if (slowest != nullptr && beingShed < waiting) {
        slowest->Client->Abort();
        slowest->Shed = true;
    }
    return headOverdue;
}
