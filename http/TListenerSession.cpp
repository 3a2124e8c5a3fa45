#include "http/TListenerSession.h"

#include "http/TOverloadRules.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <utility>

namespace {

// How long a worker waits before it tries again to accept when the system had no descriptor or
// memory for the connection; the connection stays waiting in the backlog meanwhile.
constexpr auto AcceptRetryDelay = std::chrono::milliseconds(100);

void NameThisThread(const char* name) {
    // Only for the reader of /proc and of top -H; a name that cannot be set changes nothing else.
    ::pthread_setname_np(::pthread_self(), name);
}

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
      FSendStallTimeout(sendStallTimeout) {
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
        while (WaitUntilWorkersWanted() && WaitForConnection() &&
               AddWorkersForWaitingConnections()) {
        }
    } catch (...) {
        // No thread may be started any more; end with what runs.
    }
    EndWorkers();
    FFinished.store(true, std::memory_order_release);
}

// True when no worker is idle and fewer than ten exist, so that a connection arriving now would
// find nobody in accept(); false when the session stops. While all ten serve, it looks every
// ShedCheckPeriod whether connections wait, and if so frees workers for them.
bool TListenerSession::WaitUntilWorkersWanted() {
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
                return false;
            }
            ended = TakeEndedWorkersLocked();
            if (ended.empty() && WorkersWantedLocked()) {
                return true;
            }
            // Counted under the lock: with all ten serving, nobody takes a connection meanwhile.
            if (AllServingLocked()) {
                waiting = WaitingConnections();
            }
        }
        // Workers that left the cache after a failed handler; look again without them.
        JoinAll(ended);
        if (waiting > 0) {
            ShedForWaiting(waiting);
        }
    }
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
    {
        const std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FStopRequested.notify_all();
    // Also when the listening thread ends on its own (the socket failed): idle workers leave
    // accept() only when the socket is shut down.
    ShutdownListening();
    CloseListeningOnceNoWorkerAccepts();
    // Workers serving a connection finish it first.
    JoinAll(FWorkers);
}

void TListenerSession::Work(TServerWorker& worker) {
    using TState = TServerWorker::TState;
    NameThisThread(WorkerThreadName);
    for (;;) {
        TSocket connection = AcceptNext();
        {
            const std::lock_guard lock(FMutex);
            if (!connection.Valid()) {
                --FIdle;
                LeaveCache(worker);
                return;
            }
            --FIdle;
            ++FServing;
            worker.FState = TState::Serving;
            // Only when this was the last idle worker of fewer than ten, so that the listening
            // thread watches the socket for the next connection, or the tenth to serve, so that
            // it watches for a full server, or while stopping, when the listening thread waits
            // for the last idle worker to leave accept().
            if (FStopping || WorkersWantedLocked() || AllServingLocked()) {
                FLoopChanged.notify_one();
            }
        }
        const bool served = Serve(std::move(connection));
        const std::lock_guard lock(FMutex);
        --FServing;
        // A worker whose handler failed leaves the cache; a later connection gets a new one.
        if (!served || FStopping) {
            LeaveCache(worker);
            return;
        }
        ++FIdle;
        worker.FState = TState::Idle;
    }
}

// Called with FMutex held by a worker that is neither idle nor serving any more.
void TListenerSession::LeaveCache(TServerWorker& worker) {
    worker.FState = TServerWorker::TState::Ended;
    --FLive;
    ++FEnded;
    FLoopChanged.notify_one();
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
void TListenerSession::ShedForWaiting(std::size_t waiting) {
    const auto now = TConnectionProgress::TClock::now();
    const std::lock_guard lock(FServingLock);
    std::size_t beingShed = 0;
    TServingEntry* slowest = nullptr;
    std::optional<TConnectionProgress::TClock::duration> longestStall;
    for (TServingEntry& entry : FServingClients) {
        const TConnectionProgress& progress = entry.Client->Progress();
        if (HeadOverdueWhenFull(progress, now)) {
            entry.Client->StopReading();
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
}

bool TListenerSession::Serve(TSocket connection) {
    TCustomIpClient client(std::move(connection), FLimits, FSendStallTimeout);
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
