/*
 * Keeps the list of connections in service and carries out the shedding plan on it. Workers add
 * and remove their own entries while other threads may end them, all under FLock, so a client must
 * stay alive until its Remove returns.
 */
#include "http/TServingConnections.h"

#include "http/TCustomIpClient.h"
#include "http/TOverloadRules.h"

TServingConnections::TServingConnections(std::size_t most) {
    FEntries.reserve(most);
    FCandidates.reserve(most);
}

void TServingConnections::Add(TCustomIpClient& client, TPeerAddress peer) {
    const std::lock_guard lock(FLock);
    FEntries.push_back({&client, false, peer});
    // A connection that registers after EndAll would otherwise be missed by its loop.
    if (FEnding) {
        client.Abort();
    }
}

std::size_t TServingConnections::Remove(TCustomIpClient& client) {
    const std::lock_guard lock(FLock);
    std::erase_if(FEntries, [&client](const TEntry& entry) { return entry.Client == &client; });
    return FEntries.size();
}

void TServingConnections::EndAll() {
    const std::lock_guard lock(FLock);
    FEnding = true;
    // shutdown() does not wait; the lock keeps each connection from being closed meanwhile.
    for (const TEntry& entry : FEntries) {
        entry.Client->Abort();
    }
}

bool TServingConnections::ShedForWaiting(std::size_t waiting,
                                         std::span<const TPeerAddress> waitingPeers) {
    const auto now = TConnectionProgress::TClock::now();
    const std::lock_guard lock(FLock);
    FCandidates.clear();
    // Built in the order of FEntries under the same lock, so the plan's indices fit both lists.
    for (const TEntry& entry : FEntries) {
        FCandidates.push_back({&entry.Client->Progress(), entry.Shed, entry.Peer});
    }
    const TShedPlan plan = PlanShedding(FCandidates, waiting, now, waitingPeers);
    for (const std::size_t index : plan.StopReading) {
        FEntries[index].Client->StopReading();
    }
    // Its answer has gone whole: it ends in order, only sooner.
    for (const std::size_t index : plan.EndLingering) {
        FEntries[index].Client->StopReading();
    }
    if (plan.End) {
        FEntries[*plan.End].Client->Abort();
        // The entry stays until Remove, and the mark makes later looks count it instead of ending
        // another answer for the same waiting connection.
        FEntries[*plan.End].Shed = true;
    }
    return !plan.StopReading.empty();
}
