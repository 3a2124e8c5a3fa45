#include "http/TWorkerPool.h"

#include <algorithm>
#include <iterator>
#include <pthread.h>
#include <utility>

namespace {

using TClock = std::chrono::steady_clock;
using TState = TServerWorker::TState;

} // namespace

TWorkerPool::TWorkerPool(TAccept accept, TServe serve, TWakeListener wakeListener)
    : FAccept(std::move(accept)), FServe(std::move(serve)), FWakeListener(std::move(wakeListener)) {
    // Reserved so that adding a worker after its thread has started cannot throw.
    FWorkers.reserve(MaxWorkers);
}

TWorkerPool::TLook TWorkerPool::WaitForChange(std::chrono::milliseconds period,
                                              const std::function<std::size_t()>& countWaiting) {
    TLook look;
    TWorkers ended;
    {
        std::unique_lock lock(FLock);
        const auto wanted = [this] { return FStopping || FEnded > 0 || WorkersWantedLocked(); };
        if (AllServingLocked()) {
            FLoopChanged.wait_for(lock, period, wanted);
        } else {
            FLoopChanged.wait(lock, [&] { return wanted() || AllServingLocked(); });
        }
        if (FStopping) {
            look.Stop = true;
            return look;
        }
        ended = TakeEndedLocked();
        look.WorkersWanted = ended.empty() && WorkersWantedLocked();
        // Counted under the lock: with all ten serving, nobody takes a connection meanwhile.
        if (!look.WorkersWanted && AllServingLocked()) {
            look.Waiting = countWaiting();
        }
    }
    // Workers that left the pool after a failed handler.
    Join(ended);
    return look;
}

bool TWorkerPool::AddIdleWorkers(const std::function<std::size_t()>& countWaiting) {
    const std::lock_guard lock(FLock);
    if (FStopping) {
        return false;
    }
    // A worker that went idle since the listening thread looked takes the connection; one that
    // went idle and took it already is no longer counted as waiting. Counted under the lock, so
    // that no idle worker can appear between the count and the creation.
    if (!WorkersWantedLocked()) {
        return true;
    }
    for (std::size_t waiting = countWaiting(); waiting > 0 && FLive < MaxWorkers; --waiting) {
        StartLocked(TState::Idle, std::nullopt);
    }
    return true;
}

TWorkerPool::THandingOut TWorkerPool::BeginHandingOut() {
    const std::lock_guard lock(FLock);
    if (FStopping) {
        return THandingOut::Stop;
    }
    // Only when no worker is in accept() or on its way there; none goes there from now on.
    if (FIdle != 0) {
        return THandingOut::WorkersAccept;
    }
    FHandingOut = true;
    return THandingOut::Begun;
}

TWorkerPool::TQueueLook TWorkerPool::LookAtQueue() {
    const std::lock_guard lock(FLock);
    TQueueLook look;
    look.Stop = FStopping;
    look.Room = FHandOvers.size() < MaxHandOversWaiting;
    look.Full = !FHandOvers.empty() && AllServingLocked();
    return look;
}

TWorkerPool::TGiven TWorkerPool::Give(std::vector<THandOver>& begun, std::vector<THandOver>& timeUp,
                                      std::vector<THandOver>& closing,
                                      std::vector<TPeerAddress>& queuedPeers) {
    TGiven given;
    TWorkers ended;
    {
        const std::lock_guard lock(FLock);
        if (FStopping) {
            given.Stop = true;
            return given;
        }
        ended = TakeEndedLocked();
        for (THandOver& connection : begun) {
            if (GiveLocked(connection) || QueueLocked(connection, given.NotTaken)) {
                continue;
            }
            given.NotTaken.push_back(std::move(connection));
        }
        for (THandOver& connection : timeUp) {
            if (!GiveLocked(connection)) {
                closing.push_back(std::move(connection));
            }
        }
        given.Queued = FHandOvers.size();
        queuedPeers.clear();
        for (const THandOver& queued : FHandOvers) {
            queuedPeers.push_back(queued.Peer);
        }
        given.Full = !FHandOvers.empty() && AllServingLocked();
    }
    Join(ended);
    return given;
}

bool TWorkerPool::EndHandingOut() {
    const std::lock_guard lock(FLock);
    if (FStopping) {
        return false;
    }
    FHandingOut = false;
    for (const auto& worker : FWorkers) {
        if (worker->FState == TState::Standby) {
            worker->FState = TState::Idle;
            ++FIdle;
            worker->FWake.notify_one();
        }
    }
    FStandby = 0;
    return true;
}

void TWorkerPool::RequestStop() {
    {
        const std::lock_guard lock(FLock);
        FStopping = true;
        for (const auto& worker : FWorkers) {
            worker->FWake.notify_one();
        }
        WakeListenerLocked();
    }
    FLoopChanged.notify_all();
    FStopRequested.notify_all();
}

bool TWorkerPool::WaitBeforeAcceptingAgain(std::chrono::milliseconds delay) {
    std::unique_lock lock(FLock);
    return !FStopRequested.wait_for(lock, delay, [this] { return FStopping; });
}

void TWorkerPool::EndHandingOutForGood() {
    std::deque<THandOver> queued;
    {
        const std::lock_guard lock(FLock);
        FStopping = true;
        FHandingOut = false;
        queued = std::move(FHandOvers);
        FHandOvers.clear();
        for (const auto& worker : FWorkers) {
            worker->FWake.notify_one();
        }
    }
    FStopRequested.notify_all();
}

void TWorkerPool::WaitUntilNoneAccepts() {
    std::unique_lock lock(FLock);
    FLoopChanged.wait(lock, [this] { return FIdle == 0; });
}

void TWorkerPool::JoinAll() {
    // Taken out under the lock, as a stop from another thread wakes the workers in standby
    // through the list.
    TWorkers all;
    {
        const std::lock_guard lock(FLock);
        all = std::move(FWorkers);
        FWorkers.clear();
    }
    Join(all);
}

void TWorkerPool::Work(TServerWorker& worker) {
    // Only for the reader of /proc and of top -H; a name that cannot be set changes nothing else.
    ::pthread_setname_np(::pthread_self(), WorkerThreadName);
    std::unique_lock lock(FLock);
    for (;;) {
        if (worker.FState == TState::Standby) {
            worker.FWake.wait(lock, [&] { return FStopping || worker.FState != TState::Standby; });
            if (worker.FState == TState::Standby) {
                --FStandby;
                LeaveLocked(worker);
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
            THandOver accepted = FAccept();
            accepted.Accepted = TClock::now();
            lock.lock();
            --FIdle;
            if (!accepted.Socket.Valid()) {
                LeaveLocked(worker);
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
            connection = std::move(accepted);
        }
        worker.FPeer = connection.Peer;
        lock.unlock();
        const bool served = FServe(std::move(connection));
        lock.lock();
        --FServing;
        // A worker whose handler failed leaves the pool; a later connection gets a new one.
        if (!served || FStopping) {
            LeaveLocked(worker);
            return;
        }
        TakeNextLocked(worker);
    }
}

// Called by a worker that has finished a connection: a connection handed out meanwhile comes
// first; then standby while the listening thread hands out, or accept().
void TWorkerPool::TakeNextLocked(TServerWorker& worker) {
    if (!FHandOvers.empty()) {
        const bool wasFull = FHandOvers.size() >= MaxHandOversWaiting;
        // The address that holds the fewest workers first, the oldest of it: round by round
        // between the addresses that wait, however many connections each has queued.
        // The worker itself is done with its connection and not counted.
        auto next = FHandOvers.begin();
        std::size_t fewest = ServingFromLocked(next->Peer, worker);
        for (auto queued = std::next(next); queued != FHandOvers.end() && fewest > 0; ++queued) {
            const std::size_t serving = ServingFromLocked(queued->Peer, worker);
            if (serving < fewest) {
                fewest = serving;
                next = queued;
            }
        }
        worker.FHandOver = std::move(*next);
        worker.FPeer = worker.FHandOver->Peer;
        FHandOvers.erase(next);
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

// Called by a worker that is neither idle, in standby nor serving any more.
void TWorkerPool::LeaveLocked(TServerWorker& worker) {
    worker.FState = TState::Ended;
    --FLive;
    ++FEnded;
    WakeListenerLocked();
}

// Hands `connection` to a worker in standby, or to a new one while fewer than ten exist. False
// when all ten serve; the connection is left as it was.
bool TWorkerPool::GiveLocked(THandOver& connection) {
    for (const auto& worker : FWorkers) {
        if (worker->FState == TState::Standby) {
            worker->FPeer = connection.Peer;
            worker->FHandOver = std::move(connection);
            worker->FState = TState::Serving;
            --FStandby;
            ++FServing;
            worker->FWake.notify_one();
            return true;
        }
    }
    if (FLive >= MaxWorkers) {
        return false;
    }
    StartLocked(TState::Serving, std::move(connection));
    return true;
}

// Queues `connection` when the queue has room, or in place of the newest connection of the
// address that holds the most places, when that holds at least two more than the connection's
// own; the one that made room goes to `displaced`. False when it was not queued.
bool TWorkerPool::QueueLocked(THandOver& connection, std::vector<THandOver>& displaced) {
    if (FHandOvers.size() < MaxHandOversWaiting) {
        FHandOvers.push_back(std::move(connection));
        return true;
    }
    const auto placesOf = [this](TPeerAddress peer) {
        return static_cast<std::size_t>(std::ranges::count(FHandOvers, peer, &THandOver::Peer));
    };
    const std::size_t own = placesOf(connection.Peer);
    auto newestOfMost = FHandOvers.end();
    std::size_t most = own + 1;
    for (auto queued = FHandOvers.begin(); queued != FHandOvers.end(); ++queued) {
        const std::size_t places = placesOf(queued->Peer);
        if (places > most || (places == most && newestOfMost != FHandOvers.end() &&
                              queued->Peer == newestOfMost->Peer)) {
            most = places;
            newestOfMost = queued;
        }
    }
    if (newestOfMost == FHandOvers.end()) {
        return false;
    }
    displaced.push_back(std::move(*newestOfMost));
    FHandOvers.erase(newestOfMost);
    FHandOvers.push_back(std::move(connection));
    return true;
}

bool TWorkerPool::MayTakeAPlace(std::span<const TPeerAddress> queued, TPeerAddress peer) {
    const auto own = std::ranges::count(queued, peer);
    return std::ranges::any_of(
        queued, [&](TPeerAddress other) { return std::ranges::count(queued, other) >= own + 2; });
}

std::size_t TWorkerPool::ServingFromLocked(TPeerAddress peer, const TServerWorker& except) const {
    return static_cast<std::size_t>(std::ranges::count_if(FWorkers, [&](const auto& worker) {
        return worker.get() != &except && worker->FState == TState::Serving &&
               worker->FPeer == peer;
    }));
}

// The one place a worker is created: idle, to accept a connection that waits, or serving the
// one handed to it.
void TWorkerPool::StartLocked(TState state, std::optional<THandOver> connection) {
    auto worker = std::make_unique<TServerWorker>();
    TServerWorker& created = *worker;
    created.FState = state;
    created.FPeer = connection ? connection->Peer : TPeerAddress{0};
    created.FHandOver = std::move(connection);
    created.FThread = std::thread([this, &created] { Work(created); });
    FWorkers.push_back(std::move(worker));
    ++FLive;
    if (state == TState::Idle) {
        ++FIdle;
    } else {
        ++FServing;
    }
}

// The listening thread waits on FLoopChanged, or in poll() while it hands out.
void TWorkerPool::WakeListenerLocked() {
    if (FHandingOut) {
        FWakeListener();
        return;
    }
    FLoopChanged.notify_one();
}

bool TWorkerPool::WorkersWantedLocked() const {
    return !FStopping && FIdle == 0 && FLive < MaxWorkers;
}

TWorkerPool::TWorkers TWorkerPool::TakeEndedLocked() {
    TWorkers ended;
    const auto firstEnded =
        std::stable_partition(FWorkers.begin(), FWorkers.end(),
                              [](const auto& worker) { return worker->FState != TState::Ended; });
    std::move(firstEnded, FWorkers.end(), std::back_inserter(ended));
    FWorkers.erase(firstEnded, FWorkers.end());
    FEnded = 0;
    return ended;
}

void TWorkerPool::Join(TWorkers& workers) {
    for (auto& worker : workers) {
        if (worker->FThread.joinable()) {
            worker->FThread.join();
        }
    }
    workers.clear();
}
