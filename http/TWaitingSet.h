#pragma once

#include "http/THandOver.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <poll.h>
#include <span>
#include <vector>

// What becomes of a connection in the waiting set, from the events poll() reported for it and
// its age.
enum class TWaitingVerdict {
    // Nothing yet and time left: it stays.
    Waiting,
    // Bytes or the peer's end arrived: a worker reads them as any request.
    Begun,
    // Gone or failed before it said anything: closed without an answer.
    Closed,
    // Its head time is up: a worker answers and logs it as at the head time limit.
    TimeUp,
};

// `events` as poll() reported them for the connection, `accepted` when its head time began.
TWaitingVerdict JudgeWaiting(short events, std::chrono::steady_clock::time_point accepted,
                             std::chrono::steady_clock::time_point now,
                             std::chrono::milliseconds headTimeout);

// The connections that the listening thread has accepted while the server was full and that
// have sent nothing yet, oldest first, at most Capacity of them. A plain value: it owns the
// sockets but calls nothing on them; the listening thread polls them and hands the decided ones
// on. Not thread safe.
class TWaitingSet {
public:
    using TClock = std::chrono::steady_clock;

    // The decided connections of one look, each in the order of its accept.
    struct TDecided {
        std::vector<THandOver> Begun;
        std::vector<THandOver> Closed;
        std::vector<THandOver> TimeUp;
    };

    TWaitingSet(std::size_t capacity, std::chrono::milliseconds headTimeout)
        : FCapacity(capacity), FHeadTimeout(headTimeout) {}

    // Adds a connection accepted just now. When the set is full, the oldest of the address that
    // holds the most connections in it makes room and is returned: its time counts as up. So a
    // crowd from one address churns through its own places, and a connection from another
    // address keeps its place until its request arrives.
    std::optional<THandOver> Add(THandOver connection);
    // Takes back a connection whose request has begun but that found neither a worker nor a
    // place in the queue, at its place by age; its bytes stay where they are until then.
    void PutBack(THandOver connection);
    // Closes the oldest of the address that holds the most connections, to free a descriptor.
    // False when the set is empty.
    bool DropOne();
    void Clear() { FConnections.clear(); }

    bool Empty() const { return FConnections.empty(); }
    std::size_t Size() const { return FConnections.size(); }
    // When the head time of the oldest runs out; none while the set is empty.
    std::optional<TClock::time_point> NextDue() const;

    // One poll() entry per connection, in the set's order. For a connection from an address for
    // which `watch` is false, only hang-ups and errors are reported: bytes stay unread while no
    // worker or queue place could take them.
    void AppendPollEntries(std::vector<pollfd>& entries,
                           const std::function<bool(TPeerAddress)>& watch) const;
    void AppendPollEntries(std::vector<pollfd>& entries, bool watch) const {
        AppendPollEntries(entries, [watch](TPeerAddress) { return watch; });
    }
    // Takes out every connection that is decided by `events` (what poll() reported for the
    // entries of AppendPollEntries, in their order) or by its age at `now`. A connection whose
    // request has begun gets a new head time from `now`, as it would from an accept once its
    // first bytes arrived.
    TDecided Decide(std::span<const pollfd> events, TClock::time_point now);

private:
    std::deque<THandOver>::iterator OldestOfTheMost();

    const std::size_t FCapacity;
    const std::chrono::milliseconds FHeadTimeout;
    std::deque<THandOver> FConnections;
};
