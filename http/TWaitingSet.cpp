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
    if ((events & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        return TWaitingVerdict::Closed;
    }
    if (accepted + headTimeout <= now) {
        return TWaitingVerdict::TimeUp;
    }
    return TWaitingVerdict::Waiting;
}

std::optional<THandOver> TWaitingSet::Add(THandOver connection) {
    std::optional<THandOver> oldest;
    if (FConnections.size() >= FCapacity && !FConnections.empty()) {
        oldest = std::move(FConnections.front());
        FConnections.pop_front();
    }
    FConnections.push_back(std::move(connection));
    return oldest;
}

void TWaitingSet::PutBack(THandOver connection) {
    const auto place =
        std::ranges::upper_bound(FConnections, connection.Accepted, {}, &THandOver::Accepted);
    FConnections.insert(place, std::move(connection));
}

bool TWaitingSet::DropOldest() {
    if (FConnections.empty()) {
        return false;
    }
    FConnections.pop_front();
    return true;
}

std::optional<TWaitingSet::TClock::time_point> TWaitingSet::NextDue() const {
    if (FConnections.empty()) {
        return std::nullopt;
    }
    return FConnections.front().Accepted + FHeadTimeout;
}

void TWaitingSet::AppendPollEntries(std::vector<pollfd>& entries, bool watch) const {
    const auto events = static_cast<short>(watch ? POLLIN | POLLRDHUP : 0);
    for (const THandOver& connection : FConnections) {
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
    FConnections = std::move(waiting);
    return decided;
}
