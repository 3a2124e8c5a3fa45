#include "http/TListenerSession.h"

#include "http/TOverloadRules.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <iterator>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

// How long a worker waits before it tries again to accept when the system had no descriptor or
// memory for the connection; the connection stays waiting in the backlog meanwhile.
constexpr auto AcceptRetryDelay = std::chrono::milliseconds(100);

void NameThisThread(const char* name) {
    // Only for the reader of /proc and of top -H; a name that cannot be set changes nothing else.
    ::pthread_setname_np(::pthread_self(), name);
}

using TClock = std::chrono::steady_clock;

void JoinAll(std::vector<std::unique_ptr<TServerWorker>>& workers) {
    for (auto& worker : workers) {
        if (worker->FThread.joinable()) {
            worker->FThread.join();
        }
    }
    workers.clear();
}

} // namespace

TListenerSession::TListenerSession(TSocket listening, THandler handler, TReadLimits limits,
                                   std::chrono::milliseconds sendStallTimeout)
    : FListening(std::move(listening)), FHandler(std::move(handler)), FLimits(limits),
      FSendStallTimeout(sendStallTimeout), FWakeUp(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!FWakeUp.Valid()) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
    // Reserved so that adding a worker after its thread has started cannot throw.
    FWorkers.reserve(MaxWorkers);
    // At most one connection per worker, so registering one cannot throw on a worker thread.
    FServingClients.reserve(MaxWorkers);
    FListener = std::thread([this] { Listen(); });
}

TListenerSession::~TListenerSession() {
    RequestStop();
    if (FListener.joinable()) {
        FListener.join();
    }
}

void TListenerSession::RequestStop() {
    {
        const std::lock_guard lock(FMutex);
        FStopping = true;
        for (const auto& worker : FWorkers) {
            worker->FWake.notify_one();
        }
        WakeListenerLocked();
    }
    FLoopChanged.notify_all();
    FStopRequested.notify_all();
    ShutdownListening();
}

// Refuses new connections at once and ends every accept() and poll() that waits on the socket.
// The listening thread closes the descriptor once no thread can be inside accept() any more.
void TListenerSession::ShutdownListening() {
    const std::lock_guard lock(FListeningLock);
    FListening.Shutdown(SHUT_RDWR);
}

// Called by the listening thread after the stop. A shut-down socket keeps its address, so that a
// program binding it without SO_REUSEADDR would be refused until the descriptor is closed. No
// worker calls accept() unless counted idle, and none becomes idle after the stop, so once none
// is idle the descriptor can go, whatever the connections still being served are doing.
void TListenerSession::CloseListeningOnceNoWorkerAccepts() {
    {
        std::unique_lock lock(FMutex);
        FLoopChanged.wait(lock, [this] { return FIdle == 0; });
    }
    const std::lock_guard lock(FListeningLock);
    FListening.Close();
}

void TListenerSession::Listen() {
    NameThisThread(ListenerThreadName);
    try {
        for (;;) {
            const TNext next = WaitUntilWorkersWanted();
            if (next == TNext::Stop) {
                break;
            }
            if (next == TNext::HandOut) {
                if (!HandOut()) {
                    break;
                }
                continue;
            }
            if (!WaitForConnection() || !AddWorkersForWaitingConnections()) {
                break;
            }
        }
    } catch (...) {
        // No thread may be started any more; end with what runs.
    }
    EndWorkers();
    FFinished.store(true, std::memory_order_release);
}

// AddWorkers when no worker is idle and fewer than ten exist, so that a connection arriving now
// would find nobody in accept(); Stop when the session stops. While all ten serve, it looks every
// ShedCheckPeriod whether connections wait, and if so frees workers for them; HandOut once a
// worker is held by a connection without its request, or connections have kept waiting for
// FullServerHeadGrace.
TListenerSession::TNext TListenerSession::WaitUntilWorkersWanted() {
    // Since when connections have waited at every look; none while none waits.
    TClock::time_point fullSince{};
    bool full = false;
    for (;;) {
        TWorkers ended;
        std::size_t waiting = 0;
        {
            std::unique_lock lock(FMutex);
            // With ten workers nothing is wanted here until one leaves the cache; a worker that
            // goes idle wakes nobody, it just accepts.
            const auto wanted = [this] { return FStopping || FEnded > 0 || WorkersWantedLocked(); };
            if (AllServingLocked()) {
                FLoopChanged.wait_for(lock, ShedCheckPeriod, wanted);
            } else {
                FLoopChanged.wait(lock, [&] { return wanted() || AllServingLocked(); });
            }
            if (FStopping) {
                return TNext::Stop;
            }
            ended = TakeEndedWorkersLocked();
            if (ended.empty() && WorkersWantedLocked()) {
                return TNext::AddWorkers;
            }
            // Counted under the lock: with all ten serving, nobody takes a connection meanwhile.
            if (AllServingLocked()) {
                waiting = WaitingConnections();
            }
        }
        // Workers that left the cache after a failed handler; look again without them.
        JoinAll(ended);
        if (waiting == 0) {
            full = false;
            continue;
        }
        const auto now = TClock::now();
        if (!full) {
            full = true;
            fullSince = now;
        }
        const bool headOverdue = ShedForWaiting(waiting);
        if (headOverdue || now - fullSince >= FullServerHeadGrace) {
            const std::lock_guard lock(FMutex);
            if (FStopping) {
                return TNext::Stop;
            }
            // No worker is in accept() or on its way there, and none goes there from now on.
            if (FIdle == 0) {
                FHandingOut = true;
                return TNext::HandOut;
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
        bool room = false;
        bool shedding = false;
        {
            const std::lock_guard lock(FMutex);
            if (FStopping) {
                return false;
            }
            room = FHandOvers.size() < MaxHandOversWaiting;
            shedding = !FHandOvers.empty() && AllServingLocked();
        }
        auto now = TClock::now();
        if (acceptPausedUntil && now >= *acceptPausedUntil) {
            acceptPausedUntil.reset();
        }
        const bool accepting = room && !acceptPausedUntil;
        entries.clear();
        entries.push_back({FWakeUp.Handle(), POLLIN, 0});
        entries.push_back({FListening.Handle(), static_cast<short>(accepting ? POLLIN : 0), 0});
        for (const THandOver& silent : FSilent) {
            entries.push_back(
                {silent.Socket.Handle(), static_cast<short>(room ? POLLIN | POLLRDHUP : 0), 0});
        }
        std::optional<TClock::time_point> due;
        if (!FSilent.empty()) {
            due = FSilent.front().Accepted + FLimits.HeadTimeout;
        }
        if (shedding && (!due || *due > now + ShedCheckPeriod)) {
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
        if ((entries[0].revents & POLLIN) != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t drained = ::read(FWakeUp.Handle(), &count, sizeof count);
        }
        // Shut down by a stop, or failed.
        if ((entries[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            return false;
        }
        now = TClock::now();
        // Closed once the lock is released: the peer is gone, or nobody is free to end it.
        std::vector<THandOver> closing;
        std::vector<THandOver> begun;
        std::vector<THandOver> timeUp;
        std::deque<THandOver> stillSilent;
        for (std::size_t index = 0; index < FSilent.size(); ++index) {
            const short events = entries[index + 2].revents;
            THandOver& silent = FSilent[index];
            // Bytes or the peer's end: a worker reads them as any request, whose time for the
            // head runs from now, as it would from an accept once the first bytes arrived.
            if ((events & (POLLIN | POLLRDHUP)) != 0) {
                silent.Accepted = now;
                begun.push_back(std::move(silent));
            } else if ((events & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                closing.push_back(std::move(silent));
            } else if (silent.Accepted + FLimits.HeadTimeout <= now) {
                timeUp.push_back(std::move(silent));
            } else {
                stillSilent.push_back(std::move(silent));
            }
        }
        FSilent = std::move(stillSilent);
        if (accepting && (entries[1].revents & POLLIN) != 0) {
            if (!AcceptForWaitingSet(timeUp)) {
                acceptPausedUntil = now + AcceptRetryDelay;
            }
        }
        TWorkers ended;
        std::size_t waiting = 0;
        bool done = false;
        {
            const std::lock_guard lock(FMutex);
            if (FStopping) {
                return false;
            }
            ended = TakeEndedWorkersLocked();
            for (THandOver& connection : begun) {
                if (GiveToWorkerLocked(connection)) {
                    continue;
                }
                if (FHandOvers.size() < MaxHandOversWaiting) {
                    FHandOvers.push_back(std::move(connection));
                    continue;
                }
                // Kept silent until a worker is free; its bytes stay where they are.
                const auto place = std::ranges::upper_bound(FSilent, connection.Accepted, {},
                                                            &THandOver::Accepted);
                FSilent.insert(place, std::move(connection));
            }
            for (THandOver& connection : timeUp) {
                if (!GiveToWorkerLocked(connection)) {
                    closing.push_back(std::move(connection));
                }
            }
            shedding = !FHandOvers.empty() && AllServingLocked();
            waiting = FHandOvers.size();
            done = FSilent.empty() && FHandOvers.empty();
        }
        JoinAll(ended);
        closing.clear();
        if (shedding && now - lastShed >= ShedCheckPeriod) {
            lastShed = now;
            ShedForWaiting(waiting);
        }
        if (done) {
            SetHandingOut(false);
            const std::lock_guard lock(FMutex);
            if (FStopping) {
                return false;
            }
            FHandingOut = false;
            for (const auto& worker : FWorkers) {
                if (worker->FState == TServerWorker::TState::Standby) {
                    worker->FState = TServerWorker::TState::Idle;
                    ++FIdle;
                    worker->FWake.notify_one();
                }
            }
            FStandby = 0;
            return true;
        }
    }
}

// Takes the connections waiting in the backlog into the set of silent connections, the oldest of
// it going to `timeUp` when it is full. False when the system had no descriptor or memory for
// one and none could be freed.
bool TListenerSession::AcceptForWaitingSet(std::vector<THandOver>& timeUp) {
    for (std::size_t taken = 0; taken < MaxSilentConnections; ++taken) {
        const int handle = ::accept4(FListening.Handle(), nullptr, nullptr, SOCK_CLOEXEC);
        if (handle < 0) {
            switch (errno) {
            case EINTR:
            case ECONNABORTED:
            case EPROTO:
                continue;
            case EMFILE:
            case ENFILE:
            case ENOBUFS:
            case ENOMEM:
                if (FSilent.empty()) {
                    return false;
                }
                FSilent.pop_front();
                continue;
            default:
                // EAGAIN: nothing more waits.
                return true;
            }
        }
        if (FSilent.size() >= MaxSilentConnections) {
            timeUp.push_back(std::move(FSilent.front()));
            FSilent.pop_front();
        }
        FSilent.push_back({TSocket(handle), TClock::now()});
    }
    return true;
}

// Hands `connection` to a worker in standby, or to a new one while fewer than ten exist. False
// when all ten serve; the connection is left as it was.
bool TListenerSession::GiveToWorkerLocked(THandOver& connection) {
    for (const auto& worker : FWorkers) {
        if (worker->FState == TServerWorker::TState::Standby) {
            worker->FHandOver = std::move(connection);
            worker->FState = TServerWorker::TState::Serving;
            --FStandby;
            ++FServing;
            worker->FWake.notify_one();
            return true;
        }
    }
    if (FLive >= MaxWorkers) {
        return false;
    }
    auto worker = std::make_unique<TServerWorker>();
    TServerWorker& created = *worker;
    created.FState = TServerWorker::TState::Serving;
    created.FHandOver = std::move(connection);
    created.FThread = std::thread([this, &created] { Work(created); });
    FWorkers.push_back(std::move(worker));
    ++FLive;
    ++FServing;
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

// Called with FMutex held: the listening thread waits on FLoopChanged, or in poll() while it
// hands out.
void TListenerSession::WakeListenerLocked() {
    if (FHandingOut) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(FWakeUp.Handle(), &one, sizeof one);
        return;
    }
    FLoopChanged.notify_one();
}

bool TListenerSession::WorkersWantedLocked() const {
    return !FStopping && FIdle == 0 && FLive < MaxWorkers;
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

bool TListenerSession::AddWorkersForWaitingConnections() {
    const std::lock_guard lock(FMutex);
    if (FStopping) {
        return false;
    }
    // A worker that went idle since the poll takes the connection; one that went idle and took
    // it already is no longer counted as waiting. Counted under the lock, so that no idle worker
    // can appear between the count and the creation.
    if (!WorkersWantedLocked()) {
        return true;
    }
    for (std::size_t waiting = WaitingConnections(); waiting > 0 && FLive < MaxWorkers; --waiting) {
        auto worker = std::make_unique<TServerWorker>();
        TServerWorker& created = *worker;
        created.FThread = std::thread([this, &created] { Work(created); });
        FWorkers.push_back(std::move(worker));
        ++FLive;
        ++FIdle;
    }
    return true;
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

TListenerSession::TWorkers TListenerSession::TakeEndedWorkersLocked() {
    TWorkers ended;
    const auto firstEnded =
        std::stable_partition(FWorkers.begin(), FWorkers.end(), [](const auto& worker) {
            return worker->FState != TServerWorker::TState::Ended;
        });
    std::move(firstEnded, FWorkers.end(), std::back_inserter(ended));
    FWorkers.erase(firstEnded, FWorkers.end());
    FEnded = 0;
    return ended;
}

void TListenerSession::EndWorkers() {
    std::deque<THandOver> waiting;
    {
        const std::lock_guard lock(FMutex);
        FStopping = true;
        FHandingOut = false;
        waiting = std::move(FHandOvers);
        FHandOvers.clear();
        for (const auto& worker : FWorkers) {
            worker->FWake.notify_one();
        }
    }
    // Never served, as connections left in the backlog at a stop.
    waiting.clear();
    FSilent.clear();
    FStopRequested.notify_all();
    // Also when the listening thread ends on its own (the socket failed): idle workers leave
    // accept() only when the socket is shut down.
    ShutdownListening();
    CloseListeningOnceNoWorkerAccepts();
    // Workers serving a connection finish it first. Taken out under the lock, as a stop from
    // another thread wakes the workers in standby through the list.
    TWorkers all;
    {
        const std::lock_guard lock(FMutex);
        all = std::move(FWorkers);
        FWorkers.clear();
    }
    JoinAll(all);
}

void TListenerSession::Work(TServerWorker& worker) {
    using TState = TServerWorker::TState;
    NameThisThread(WorkerThreadName);
    std::unique_lock lock(FMutex);
    for (;;) {
        if (worker.FState == TState::Standby) {
            worker.FWake.wait(lock, [&] { return FStopping || worker.FState != TState::Standby; });
            if (worker.FState == TState::Standby) {
                --FStandby;
                LeaveCache(worker);
                return;
            }
            continue;
        }
        THandOver connection;
        if (worker.FState == TState::Serving) {
            connection = std::move(*worker.FHandOver);
            worker.FHandOver.reset();
        } else {
            lock.unlock();
            TSocket accepted = AcceptNext();
            const auto acceptedAt = TClock::now();
            lock.lock();
            --FIdle;
            if (!accepted.Valid()) {
                LeaveCache(worker);
                return;
            }
            ++FServing;
            worker.FState = TState::Serving;
            // Only when this was the last idle worker of fewer than ten, so that the listening
            // thread watches the socket for the next connection, or the tenth to serve, so that
            // it watches for a full server, or while stopping, when the listening thread waits
            // for the last idle worker to leave accept().
            if (FStopping || WorkersWantedLocked() || AllServingLocked()) {
                WakeListenerLocked();
            }
            connection = {std::move(accepted), acceptedAt};
        }
        lock.unlock();
        const bool served = Serve(std::move(connection));
        lock.lock();
        --FServing;
        // A worker whose handler failed leaves the cache; a later connection gets a new one.
        if (!served || FStopping) {
            LeaveCache(worker);
            return;
        }
        TakeNextLocked(worker);
    }
}

// Called with FMutex held by a worker that has finished a connection: a connection handed out
// meanwhile comes first; then standby while the listening thread hands out, or accept().
void TListenerSession::TakeNextLocked(TServerWorker& worker) {
    using TState = TServerWorker::TState;
    if (!FHandOvers.empty()) {
        const bool wasFull = FHandOvers.size() >= MaxHandOversWaiting;
        worker.FHandOver = std::move(FHandOvers.front());
        FHandOvers.pop_front();
        // Waiting for a worker counts as waiting in the backlog did: not against the head time.
        worker.FHandOver->Accepted = TClock::now();
        worker.FState = TState::Serving;
        ++FServing;
        // The listening thread stopped taking connections while none could be handed out.
        if (wasFull) {
            WakeListenerLocked();
        }
        return;
    }
    if (FHandingOut) {
        worker.FState = TState::Standby;
        ++FStandby;
        return;
    }
    worker.FState = TState::Idle;
    ++FIdle;
}

// Called with FMutex held by a worker that is neither idle nor serving any more.
void TListenerSession::LeaveCache(TServerWorker& worker) {
    worker.FState = TServerWorker::TState::Ended;
    --FLive;
    ++FEnded;
    WakeListenerLocked();
}

// The next connection from the listening socket, waiting for one as long as it takes. An invalid
// socket once the listening socket has been shut down.
TSocket TListenerSession::AcceptNext() {
    for (;;) {
        // Without SOCK_NONBLOCK the accepted socket is blocking.
        const int handle = ::accept4(FListening.Handle(), nullptr, nullptr, SOCK_CLOEXEC);
        if (handle >= 0) {
            return TSocket(handle);
        }
        switch (errno) {
        case EINTR:
        // The connection went away before it was taken, or failed on the network: the next one.
        case ECONNABORTED:
        case EPROTO:
        case ENETDOWN:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case EOPNOTSUPP:
        case ENETUNREACH:
            continue;
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM: {
            // The connection stays in the backlog; trying again at once would only spin.
            std::unique_lock lock(FMutex);
            if (FStopRequested.wait_for(lock, AcceptRetryDelay, [this] { return FStopping; })) {
                return TSocket();
            }
            continue;
        }
        default:
            // Shut down (EINVAL) or no longer usable.
            return TSocket();
        }
    }
}

void TListenerSession::AbortConnections() {
    const std::lock_guard lock(FServingLock);
    FAborting = true;
    // shutdown() does not wait; the lock keeps each connection from being closed meanwhile.
    for (const TServingEntry& entry : FServingClients) {
        entry.Client->Abort();
    }
}

// Called by the listening thread while all workers serve and `waiting` connections wait. The
// reasons for the rules are in TOverloadRules.h.
bool TListenerSession::ShedForWaiting(std::size_t waiting) {
    const auto now = TConnectionProgress::TClock::now();
    const std::lock_guard lock(FServingLock);
    bool headOverdue = false;
    std::size_t beingShed = 0;
    TServingEntry* slowest = nullptr;
    std::optional<TConnectionProgress::TClock::duration> longestStall;
    for (TServingEntry& entry : FServingClients) {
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

bool TListenerSession::Serve(THandOver connection) {
    TCustomIpClient client(std::move(connection.Socket), FLimits, FSendStallTimeout,
                           connection.Accepted);
    {
        const std::lock_guard lock(FServingLock);
        FServingClients.push_back({&client, false});
        if (FAborting) {
            client.Abort();
        }
    }
    bool served = true;
    try {
        FHandler(client);
    } catch (...) {
        // A failing handler ends its connection silently, and an answer it left unfinished as
        // one cut short.
        client.CutShort();
        served = false;
    }
    {
        const std::lock_guard lock(FServingLock);
        std::erase_if(FServingClients,
                      [&client](const TServingEntry& entry) { return entry.Client == &client; });
    }
    client.Close();
    return served;
}
