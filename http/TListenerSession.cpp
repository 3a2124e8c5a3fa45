#include "http/TListenerSession.h"

#include "http/TAcceptCall.h"
#include "http/TOverloadRules.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <span>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

// How long an accept waits before it tries again when the system had no descriptor or memory for
// the connection; the connection stays waiting in the backlog meanwhile.
constexpr auto AcceptRetryDelay = std::chrono::milliseconds(100);

using TClock = std::chrono::steady_clock;

// The first two poll() entries while handing out; the waiting set's follow.
constexpr std::size_t WakeUpEntry = 0;
constexpr std::size_t ListeningEntry = 1;
constexpr std::size_t FirstWaitingEntry = 2;

} // namespace

TListenerSession::TListenerSession(TSocket listening, THandler handler, TReadLimits limits,
                                   std::chrono::milliseconds sendStallTimeout)
    : FListening(std::move(listening)), FHandler(std::move(handler)), FLimits(limits),
      FSendStallTimeout(sendStallTimeout), FWakeUp(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      FWaiting(MaxSilentConnections, limits.HeadTimeout), FServing(MaxWorkers),
      FPool([this] { return AcceptNext(); },
            [this](THandOver connection) { return Serve(std::move(connection)); },
            [this] { WakeListener(); }) {
    if (!FWakeUp.Valid()) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
    FListener = std::thread([this] { Listen(); });
}

TListenerSession::~TListenerSession() {
    RequestStop();
    if (FListener.joinable()) {
        FListener.join();
    }
}

void TListenerSession::RequestStop() {
    FPool.RequestStop();
    ShutdownListening();
}

// Refuses new connections at once and ends every accept() and poll() that waits on the socket.
// The listening thread closes the descriptor once no thread can be inside accept() any more.
void TListenerSession::ShutdownListening() {
    const std::lock_guard lock(FListeningLock);
    FListening.Shutdown(SHUT_RDWR);
}

void TListenerSession::Listen() {
    // Only for the reader of /proc and of top -H; a name that cannot be set changes nothing else.
    ::pthread_setname_np(::pthread_self(), ListenerThreadName);
    try {
        while (WatchWhileWorkersAccept() && HandOut()) {
        }
    } catch (...) {
        // No thread may be started any more; end with what runs.
    }
    EndWorkers();
    FFinished.store(true, std::memory_order_release);
}

// While idle workers accept themselves: creates workers when no worker is idle and fewer than ten
// exist, so that a connection arriving now would find nobody in accept(). While all ten serve, it
// looks every ShedCheckPeriod whether connections wait, and if so frees workers for them. True
// once handing out has begun, because a worker is held by a connection without its request or
// connections have kept waiting for FullServerHeadGrace; false when the session stops.
bool TListenerSession::WatchWhileWorkersAccept() {
    // Since when connections have waited at every look; none while none waits.
    TClock::time_point fullSince{};
    bool full = false;
    const auto countWaiting = [this] { return WaitingConnections(); };
    for (;;) {
        const TWorkerPool::TLook look = FPool.WaitForChange(ShedCheckPeriod, countWaiting);
        if (look.Stop) {
            return false;
        }
        if (look.WorkersWanted) {
            if (!WaitForConnection() || !FPool.AddIdleWorkers(countWaiting)) {
                return false;
            }
            full = false;
            continue;
        }
        if (look.Waiting == 0) {
            full = false;
            continue;
        }
        const auto now = TClock::now();
        if (!full) {
            full = true;
            fullSince = now;
        }
        const bool headOverdue = FServing.ShedForWaiting(look.Waiting);
        if (headOverdue || now - fullSince >= FullServerHeadGrace) {
            switch (FPool.BeginHandingOut()) {
            case TWorkerPool::THandingOut::Stop:
                return false;
            case TWorkerPool::THandingOut::Begun:
                return true;
            case TWorkerPool::THandingOut::WorkersAccept:
                break;
            }
        }
    }
}

// Accepts for all while the server is under a crowd, as the class comment tells. False when the
// session stops or the listening socket fails; true once nothing waits any more and idle workers
// accept again.
bool TListenerSession::HandOut() {
    SetHandingOut(true);
    std::optional<TClock::time_point> acceptPausedUntil;
    TClock::time_point lastShed{};
    std::vector<pollfd> entries;
    for (;;) {
        const TWorkerPool::TQueueLook queue = FPool.LookAtQueue();
        if (queue.Stop) {
            return false;
        }
        auto now = TClock::now();
        if (acceptPausedUntil && now >= *acceptPausedUntil) {
            acceptPausedUntil.reset();
        }
        // Accepted also while the queue is full: the set is bounded, a crowd makes room from its
        // own places there, and only an accepted connection's address is known, so that it can
        // take a queue place from a crowd.
        const bool accepting = !acceptPausedUntil;
        entries.clear();
        entries.push_back({FWakeUp.Handle(), POLLIN, 0});
        entries.push_back({FListening.Handle(), static_cast<short>(accepting ? POLLIN : 0), 0});
        FWaiting.AppendPollEntries(entries, [&](TPeerAddress peer) {
            return queue.Room || TWorkerPool::MayTakeAPlace(FQueuedPeers, peer);
        });
        std::optional<TClock::time_point> due = FWaiting.NextDue();
        if (queue.Full && (!due || *due > now + ShedCheckPeriod)) {
            due = now + ShedCheckPeriod;
        }
        if (acceptPausedUntil && (!due || *due > *acceptPausedUntil)) {
            due = acceptPausedUntil;
        }
        int timeout = -1;
        if (due) {
            timeout = static_cast<int>(std::max<long long>(
                0, std::chrono::ceil<std::chrono::milliseconds>(*due - now).count()));
        }
        if (::poll(entries.data(), entries.size(), timeout) < 0 && errno != EINTR) {
            return false;
        }
        if ((entries[WakeUpEntry].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t drained = ::read(FWakeUp.Handle(), &count, sizeof count);
        }
        // Shut down by a stop, or failed.
        if ((entries[ListeningEntry].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            return false;
        }
        now = TClock::now();
        TWaitingSet::TDecided decided =
            FWaiting.Decide(std::span(entries).subspan(FirstWaitingEntry), now);
        if (accepting && (entries[ListeningEntry].revents & POLLIN) != 0 &&
            !AcceptIntoWaitingSet(decided.TimeUp)) {
            acceptPausedUntil = now + AcceptRetryDelay;
        }
        // Closed once the pool's lock is released: the peer is gone, or nobody is free to end it.
        TWorkerPool::TGiven given =
            FPool.Give(decided.Begun, decided.TimeUp, decided.Closed, FQueuedPeers);
        if (given.Stop) {
            return false;
        }
        for (THandOver& connection : given.NotTaken) {
            FWaiting.PutBack(std::move(connection));
        }
        decided.Closed.clear();
        if (given.Full && now - lastShed >= ShedCheckPeriod) {
            lastShed = now;
            FServing.ShedForWaiting(given.Queued, FQueuedPeers);
        }
        if (FWaiting.Empty() && given.Queued == 0) {
            SetHandingOut(false);
            return FPool.EndHandingOut();
        }
    }
}

// Takes the connections waiting in the backlog into the waiting set, the oldest of it going to
// `timeUp` when it is full. False when the system had no descriptor or memory for one and none
// could be freed.
bool TListenerSession::AcceptIntoWaitingSet(std::vector<THandOver>& timeUp) {
    for (std::size_t taken = 0; taken < MaxSilentConnections; ++taken) {
        TAccepted accepted = AcceptOne(FListening.Handle());
        switch (accepted.Outcome) {
        case TAcceptOutcome::Accepted:
            if (auto oldest =
                    FWaiting.Add({std::move(accepted.Socket), TClock::now(), accepted.Peer})) {
                timeUp.push_back(std::move(*oldest));
            }
            break;
        case TAcceptOutcome::TryNext:
            break;
        case TAcceptOutcome::NoResources:
            if (!FWaiting.DropOne()) {
                return false;
            }
            break;
        case TAcceptOutcome::Ended:
            // Nothing more waits.
            return true;
        }
    }
    return true;
}

// While handing out, the listening socket does not block the listening thread, and the system
// hands over connections at once, also those that have said nothing yet: they wait in the set,
// not in the backlog. Only the listening thread accepts meanwhile.
void TListenerSession::SetHandingOut(bool handingOut) {
    const int handle = FListening.Handle();
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags >= 0) {
        ::fcntl(handle, F_SETFL, handingOut ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
    }
    const int firstBytesSeconds = handingOut ? 0 : static_cast<int>(FLimits.FirstBytesWait.count());
    ::setsockopt(handle, IPPROTO_TCP, TCP_DEFER_ACCEPT, &firstBytesSeconds,
                 sizeof firstBytesSeconds);
}

// Called by the pool with its lock held, while the listening thread waits in poll().
void TListenerSession::WakeListener() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(FWakeUp.Handle(), &one, sizeof one);
}

// Waits until a connection waits in the backlog. False when the socket was shut down or failed.
bool TListenerSession::WaitForConnection() const {
    for (;;) {
        pollfd entry{FListening.Handle(), POLLIN, 0};
        const int ready = ::poll(&entry, 1, -1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        return ready > 0 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
    }
}

std::size_t TListenerSession::WaitingConnections() const {
    // For a listening socket the kernel reports the connections waiting to be accepted here.
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(FListening.Handle(), IPPROTO_TCP, TCP_INFO, &info, &length) != 0) {
        // One worker rather than none: its accept finds out.
        return 1;
    }
    return info.tcpi_unacked;
}

// Called by the listening thread when it ends. A shut-down socket keeps its address, so that a
// program binding it without SO_REUSEADDR would be refused until the descriptor is closed. No
// worker calls accept() unless counted idle, and none becomes idle after the stop, so once none
// is idle the descriptor can go, whatever the connections still being served are doing.
void TListenerSession::EndWorkers() {
    FPool.EndHandingOutForGood();
    // Never served, as connections left in the backlog at a stop.
    FWaiting.Clear();
    // Also when the listening thread ends on its own (the socket failed): idle workers leave
    // accept() only when the socket is shut down.
    ShutdownListening();
    FPool.WaitUntilNoneAccepts();
    {
        const std::lock_guard lock(FListeningLock);
        FListening.Close();
    }
    // Workers serving a connection finish it first.
    FPool.JoinAll();
}

// Called on an idle worker: the next connection from the listening socket, waiting for one as
// long as it takes. An invalid socket once the listening socket has been shut down.
THandOver TListenerSession::AcceptNext() {
    for (;;) {
        TAccepted accepted = AcceptOne(FListening.Handle());
        switch (accepted.Outcome) {
        case TAcceptOutcome::Accepted:
            return {std::move(accepted.Socket), {}, accepted.Peer};
        case TAcceptOutcome::TryNext:
            continue;
        case TAcceptOutcome::NoResources:
            if (!FPool.WaitBeforeAcceptingAgain(AcceptRetryDelay)) {
                return {};
            }
            continue;
        case TAcceptOutcome::Ended:
            return {};
        }
    }
}

// Called on a worker.
bool TListenerSession::Serve(THandOver connection) {
    TCustomIpClient client(std::move(connection.Socket), FLimits, FSendStallTimeout,
                           connection.Accepted);
    FServing.Add(client, connection.Peer);
    bool served = true;
    try {
        FHandler(client);
    } catch (...) {
        // A failing handler ends its connection silently, and an answer it left unfinished as
        // one cut short.
        client.CutShort();
        served = false;
    }
    // Still registered while it closes, so that a full server can end a close that lingers.
    client.Close();
    const std::size_t stillServed = FServing.Remove(client);
    if (client.ReceivedBytes() >= TMemoryTrim::LargeHeadBytes) {
        FMemoryTrim.Served(client.ReceivedBytes(), TClock::now());
    }
    if (stillServed == 0) {
        FMemoryTrim.Idle();
    }
    return served;
}
