/*
 * Keeps accepted connections sorted by their Accepted time and sorts out which have begun, gone
 * away or run out of time. AppendPollEntries writes one entry per connection and Decide matches
 * the polled events back by index, so the set must not change between the two. A begun connection
 * that Decide took out can return through PutBack. NextDue and the choice of whom to evict rely on
 * the oldest being in front.
 */
#include "http/TWaitingSet.h"

#include <algorithm>
#include <cassert>
#include <utility>

TWaitingVerdict JudgeWaiting(short events, std::chrono::steady_clock::time_point accepted,
                             std::chrono::steady_clock::time_point now,
                             std::chrono::milliseconds headTimeout) {
    // Bytes that came with the peer's end are still a request: read before the end counts.
    if ((events & (POLLIN | POLLRDHUP)) != 0) {
        return TWaitingVerdict::Begun;
    }
    // poll() reports these three even when no events were asked for, so a connection that is not
    // watched is still found gone.
    if ((events & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        return TWaitingVerdict::Closed;
    }
    // Up at exactly the time NextDue gives, so a wait that ends right then finds the connection
    // decided.
    if (accepted + headTimeout <= now) {
        return TWaitingVerdict::TimeUp;
    }
    return TWaitingVerdict::Waiting;
}

std::optional<THandOver> TWaitingSet::Add(THandOver connection) {
    std::optional<THandOver> evicted;
    if (FConnections.size() >= FCapacity && !FConnections.empty()) {
        // Chosen before the new connection is added, so the newcomer neither counts for its
        // address nor gets evicted itself.
        const auto place = OldestOfTheMost();
        evicted = std::move(*place);
        FConnections.erase(place);
    }
    FConnections.push_back(std::move(connection));
    return evicted;
}

// The addresses are counted afresh: the set is small, and a crowd comes from one or a few
// addresses, so this costs a pass or a few over it.
std::deque<THandOver>::iterator TWaitingSet::OldestOfTheMost() {
    auto chosen = FConnections.begin();
    std::size_t most = 0;
    for (auto first = FConnections.begin(); first != FConnections.end(); ++first) {
        // Each address once, at its oldest connection.
        if (std::find_if(FConnections.begin(), first, [&](const THandOver& earlier) {
                return earlier.Peer == first->Peer;
            }) != first) {
            continue;
        }
        const auto count = static_cast<std::size_t>(
            std::count_if(first, FConnections.end(),
                          [&](const THandOver& later) { return later.Peer == first->Peer; }));
        // Strictly more, so a tie goes to the address with the older connection: for peers A, B,
        // B, A both count 2 and the A in front stays chosen.
        if (count > most) {
            most = count;
            chosen = first;
        }
    }
    return chosen;
}

void TWaitingSet::PutBack(THandOver connection) {
    // The binary search needs the order by Accepted; among equal times the returned connection
    // goes last.
    const auto place =
        std::ranges::upper_bound(FConnections, connection.Accepted, {}, &THandOver::Accepted);
    FConnections.insert(place, std::move(connection));
}

bool TWaitingSet::DropOne() {
    if (FConnections.empty()) {
        return false;
    }
    FConnections.erase(OldestOfTheMost());
    return true;
}

std::optional<TWaitingSet::TClock::time_point> TWaitingSet::NextDue() const {
    if (FConnections.empty()) {
        return std::nullopt;
    }
    return FConnections.front().Accepted + FHeadTimeout;
}

void TWaitingSet::AppendPollEntries(std::vector<pollfd>& entries,
                                    const std::function<bool(TPeerAddress)>& watch) const {
    for (const THandOver& connection : FConnections) {
        const auto events = static_cast<short>(watch(connection.Peer) ? POLLIN | POLLRDHUP : 0);
        entries.push_back({connection.Socket.Handle(), events, 0});
    }
}

TWaitingSet::TDecided TWaitingSet::Decide(std::span<const pollfd> events, TClock::time_point now) {
    assert(events.size() == FConnections.size());
    TDecided decided;
    std::deque<THandOver> waiting;
    for (std::size_t index = 0; index < FConnections.size(); ++index) {
        THandOver& connection = FConnections[index];
        switch (JudgeWaiting(events[index].revents, connection.Accepted, now, FHeadTimeout)) {
        case TWaitingVerdict::Begun:
            // PutBack sorts by this new time, so a connection that returns lands behind those
            // accepted earlier.
            connection.Accepted = now;
            decided.Begun.push_back(std::move(connection));
            break;
        case TWaitingVerdict::Closed:
            decided.Closed.push_back(std::move(connection));
            break;
        case TWaitingVerdict::TimeUp:
            decided.TimeUp.push_back(std::move(connection));
            break;
        case TWaitingVerdict::Waiting:
            waiting.push_back(std::move(connection));
            break;
        }
    }
    // The kept ones were moved over in their order, so the set is still oldest first.
    FConnections = std::move(waiting);
    return decided;
}
