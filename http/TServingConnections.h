#pragma once

#include "http/TOverloadRules.h"

#include <cstddef>
#include <mutex>
#include <span>
#include <vector>

class TCustomIpClient;

// The connections being served by the workers of one listening session, so that the listening
// thread can free workers of a full server from them (the shedding, by the rules of
// TOverloadRules.h) and a server going away can end them all. Its own lock, which a worker takes
// while it holds no other; a connection stays registered from before its handler runs until its
// close is done, so that a full server can also end the wait of a close that lingers. Ending a
// connection that is closed already does nothing (TCustomIpClient guards its descriptor). Thread
// safe.
class TServingConnections {
public:
    explicit TServingConnections(std::size_t most);
    TServingConnections(const TServingConnections&) = delete;
    TServingConnections& operator=(const TServingConnections&) = delete;

    // Worker, before the handler runs; ended at once when EndAll was called. Never throws for up
    // to `most` connections.
    void Add(TCustomIpClient& client, TPeerAddress peer = 0);
    // Worker, after the connection was closed. The number of connections still registered.
    std::size_t Remove(TCustomIpClient& client);
    // Ends every connection being served, and each one added from now on, as if its peer had
    // gone.
    void EndAll();
    // Listening thread, while all workers serve and `waiting` connections wait to be accepted,
    // from `waitingPeers` where known: applies PlanShedding (TOverloadRules.h). True when a head
    // was overdue.
    bool ShedForWaiting(std::size_t waiting, std::span<const TPeerAddress> waitingPeers = {});

private:
    struct TEntry {
        TCustomIpClient* Client;
        // Ended to free its worker for a waiting connection, and not yet returned.
        bool Shed;
        TPeerAddress Peer;
    };

    std::mutex FLock;
    std::vector<TEntry> FEntries;
    // Kept for the listening thread's looks, so that a look allocates nothing.
    std::vector<TShedCandidate> FCandidates;
    bool FEnding = false;
};
