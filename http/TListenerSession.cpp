#include "http/TListenerSession.h"

#include <algorithm>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <utility>

namespace {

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
    : FListening(std::move(listening)), FPoll(FListening.Handle(), FStopEvent, FLookAgainEvent),
      FHandler(std::move(handler)), FLimits(limits), FSendStallTimeout(sendStallTimeout) {
    // Reserved so that adding a worker after its thread has started cannot throw.
    FWorkers.reserve(MaxWorkers);
    // At most one connection per worker, so registering one cannot throw on a worker thread.
    FServing.reserve(MaxWorkers);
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
    FRoomFreed.notify_all();
    FStopEvent.Signal();
    // Shutting the listening socket down refuses new connections at once and frees the port for
    // the next open. It stays open until the listening thread, which polls it, has ended.
    FListening.Shutdown(SHUT_RDWR);
}

void TListenerSession::Listen() {
    try {
        while (FPoll.Wait() == TListenerPoll::TEvent::LookAtPending && DispatchPending()) {
        }
    } catch (...) {
        // No thread may be started any more; end with what runs.
    }
    EndWorkers();
    FFinished.store(true, std::memory_order_release);
}

bool TListenerSession::DispatchPending() {
    for (;;) {
        TWorkers ended;
        {
            std::unique_lock lock(FMutex);
            if (FStopping) {
                return false;
            }
            // Read under the lock, so that every worker counted as Accepting below either takes
            // one of these connections or has taken it already; the count can only come out too
            // low, by a worker that has accepted but not yet left Accepting, and that worker
            // mends it by asking for a recount. For a listening socket this is a plain query.
            const std::size_t pending = PendingConnections();
            ++FDispatchRound;
            ended = TakeEndedWorkersLocked();
            if (ended.empty()) {
                const std::size_t accepting = AcceptingLocked();
                std::size_t unserved = pending > accepting ? pending - accepting : 0;
                for (; unserved > 0 && HasRoomLocked(); --unserved) {
                    WakeWorker();
                }
                if (unserved == 0) {
                    return true;
                }
                // With all workers serving, the connections stay pending in the backlog; once a
                // worker is free they are counted afresh.
                FRoomFreed.wait(lock, [this] { return FStopping || HasRoomLocked(); });
                continue;
            }
        }
        // Workers that left the cache after a failed handler; look again without them.
        JoinAll(ended);
    }
}

std::size_t TListenerSession::PendingConnections() const {
    // For a listening socket the kernel reports the connections waiting to be accepted here.
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(FListening.Handle(), IPPROTO_TCP, TCP_INFO, &info, &length) != 0) {
        // Wake one worker rather than none: its accept finds out.
        return 1;
    }
    return info.tcpi_unacked;
}

std::size_t TListenerSession::AcceptingLocked() const {
    return static_cast<std::size_t>(
        std::count_if(FWorkers.begin(), FWorkers.end(), [](const auto& worker) {
            return worker->FState == TServerWorker::TState::Accepting;
        }));
}

bool TListenerSession::HasRoomLocked() const {
    if (FWorkers.size() < MaxWorkers) {
        return true;
    }
    return std::any_of(FWorkers.begin(), FWorkers.end(), [](const auto& worker) {
        return worker->FState == TServerWorker::TState::Idle ||
               worker->FState == TServerWorker::TState::Ended;
    });
}

TListenerSession::TWorkers TListenerSession::TakeEndedWorkersLocked() {
    TWorkers ended;
    const auto firstEnded =
        std::stable_partition(FWorkers.begin(), FWorkers.end(), [](const auto& worker) {
            return worker->FState != TServerWorker::TState::Ended;
        });
    std::move(firstEnded, FWorkers.end(), std::back_inserter(ended));
    FWorkers.erase(firstEnded, FWorkers.end());
    return ended;
}

void TListenerSession::WakeWorker() {
    const std::size_t count = FWorkers.size();
    // Look at the workers in turn, beginning after the one taken last.
    for (std::size_t step = 1; step <= count; ++step) {
        const std::size_t index = (FLastTaken + step) % count;
        TServerWorker& worker = *FWorkers[index];
        if (worker.FState == TServerWorker::TState::Idle) {
            FLastTaken = index;
            worker.FState = TServerWorker::TState::Accepting;
            worker.FWokenRound = FDispatchRound;
            worker.FWake.notify_one();
            return;
        }
    }
    auto worker = std::make_unique<TServerWorker>();
    worker->FWokenRound = FDispatchRound;
    TServerWorker& created = *worker;
    created.FThread = std::thread([this, &created] { Work(created); });
    FWorkers.push_back(std::move(worker));
    FLastTaken = FWorkers.size() - 1;
}

void TListenerSession::EndWorkers() {
    {
        const std::lock_guard lock(FMutex);
        FStopping = true;
        for (const auto& worker : FWorkers) {
            worker->FWake.notify_one();
        }
    }
    // Workers serving a connection finish it first; the listening socket is not polled any more.
    JoinAll(FWorkers);
}

void TListenerSession::Work(TServerWorker& worker) {
    using TState = TServerWorker::TState;
    for (;;) {
        {
            std::unique_lock lock(FMutex);
            worker.FWake.wait(lock,
                              [&] { return worker.FState == TState::Accepting || FStopping; });
            if (worker.FState != TState::Accepting) {
                worker.FState = TState::Ended;
                FRoomFreed.notify_all();
                return;
            }
        }
        TSocket connection = AcceptPending();
        bool mayHaveBeenMiscounted = false;
        {
            const std::lock_guard lock(FMutex);
            worker.FState = connection.Valid() ? TState::Serving : TState::Idle;
            if (!connection.Valid()) {
                FRoomFreed.notify_all();
            }
            // The listening thread may have counted this worker as still to accept when its
            // connection had already left the backlog, and so left one pending connection without
            // a worker. A failed accept (other than for want of a connection) leaves its
            // connection pending without a worker, too.
            mayHaveBeenMiscounted = !connection.Valid() || worker.FWokenRound != FDispatchRound;
        }
        if (mayHaveBeenMiscounted && PendingConnections() > 0) {
            FLookAgainEvent.Signal();
        }
        if (!connection.Valid()) {
            continue;
        }
        const bool served = Serve(std::move(connection));
        const std::lock_guard lock(FMutex);
        // A worker whose handler failed leaves the cache; a later connection gets a new one.
        worker.FState = served ? TState::Idle : TState::Ended;
        FRoomFreed.notify_all();
        if (!served) {
            return;
        }
    }
}

TSocket TListenerSession::AcceptPending() const {
    for (;;) {
        // The listening socket is non-blocking, so a connection that went away in the meantime
        // sends the worker back to idle instead of blocking it. Without SOCK_NONBLOCK the accepted
        // socket is blocking.
        const int handle = ::accept4(FListening.Handle(), nullptr, nullptr, SOCK_CLOEXEC);
        if (handle >= 0) {
            return TSocket(handle);
        }
        if (errno != EINTR) {
            return TSocket();
        }
    }
}

void TListenerSession::AbortConnections() {
    const std::lock_guard lock(FServingLock);
    FAborting = true;
    for (TCustomIpClient* client : FServing) {
        client->Abort();
    }
}

bool TListenerSession::Serve(TSocket connection) {
    TCustomIpClient client(std::move(connection), FLimits, FSendStallTimeout);
    {
        const std::lock_guard lock(FServingLock);
        FServing.push_back(&client);
        if (FAborting) {
            client.Abort();
        }
    }
    bool served = true;
    try {
        FHandler(client);
    } catch (...) {
        // A failing handler ends its connection silently.
        served = false;
    }
    {
        const std::lock_guard lock(FServingLock);
        std::erase(FServing, &client);
    }
    client.Close();
    return served;
}
