#include "http/TListenerSession.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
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
    : FListening(std::move(listening)), FHandler(std::move(handler)), FLimits(limits),
      FSendStallTimeout(sendStallTimeout) {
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
    FAcceptTried.notify_all();
    FRoomFreed.notify_all();
    FStopEvent.Signal();
    // Shutting the listening socket down refuses new connections at once and frees the port for
    // the next open. It stays open until the listening thread, which polls it, has ended.
    FListening.Shutdown(SHUT_RDWR);
}

void TListenerSession::Listen() {
    try {
        for (;;) {
            pollfd entries[2] = {{FListening.Handle(), POLLIN, 0},
                                 {FStopEvent.Handle(), POLLIN, 0}};
            if (::poll(entries, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            {
                const std::lock_guard lock(FMutex);
                if (FStopping) {
                    break;
                }
            }
            if ((entries[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                break;
            }
            if ((entries[0].revents & POLLIN) != 0 && !DispatchPending()) {
                break;
            }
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
            // With all workers serving, the connection stays pending in the backlog.
            FRoomFreed.wait(lock, [this] { return FStopping || HasRoomLocked(); });
            if (FStopping) {
                return false;
            }
            ended = TakeEndedWorkersLocked();
            if (ended.empty()) {
                TServerWorker& woken = WakeWorker();
                // Polling again before the worker has tried its accept would see the same
                // connection pending and wake a second worker for it.
                FAcceptTried.wait(
                    lock, [&woken] { return woken.FState != TServerWorker::TState::Accepting; });
                return true;
            }
        }
        // Workers that left the cache after a failed handler; look again without them.
        JoinAll(ended);
    }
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

TServerWorker& TListenerSession::WakeWorker() {
    const std::size_t count = FWorkers.size();
    // Look at the workers in turn, beginning after the one taken last.
    for (std::size_t step = 1; step <= count; ++step) {
        const std::size_t index = (FLastTaken + step) % count;
        TServerWorker& worker = *FWorkers[index];
        if (worker.FState == TServerWorker::TState::Idle) {
            FLastTaken = index;
            worker.FState = TServerWorker::TState::Accepting;
            worker.FWake.notify_one();
            return worker;
        }
    }
    auto worker = std::make_unique<TServerWorker>();
    TServerWorker& created = *worker;
    created.FThread = std::thread([this, &created] { Work(created); });
    FWorkers.push_back(std::move(worker));
    FLastTaken = FWorkers.size() - 1;
    return created;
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
        {
            const std::lock_guard lock(FMutex);
            worker.FState = connection.Valid() ? TState::Serving : TState::Idle;
            FAcceptTried.notify_all();
            if (!connection.Valid()) {
                FRoomFreed.notify_all();
            }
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
