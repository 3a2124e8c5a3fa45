#pragma once

#include "http/THandOver.h"
#include "http/TServerWorker.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

// The worker threads of one listening session, at most MaxWorkers, and the queue of connections
// handed out to them, under one lock. Workers are created only when wanted, by the listening
// thread. A worker either accepts its next connection itself (idle) or, while the listening
// thread accepts for all (handing out), takes it from the queue or waits in standby to be handed
// one.
//
// What is counted, all under FLock:
// - FLive == FIdle + FStandby + FServing: every worker that has not ended is in exactly one of
//   these states, as its TServerWorker::FState says.
// - FWorkers holds the FLive workers and those ended since the last TakeEndedLocked (FEnded).
// - FIdle == 0 while FHandingOut (handing out begins only then, and a worker that finishes goes
//   to standby instead); FStandby == 0 while not FHandingOut, but for workers leaving at a stop.
// - FHandOvers holds at most MaxHandOversWaiting connections, and only while FHandingOut.
// Fair between peer addresses: a worker that is done takes the queued connection whose address
// holds the fewest workers (the oldest of those), and a connection that finds the queue full
// takes the place of the newest from the address that holds the most places, when that one
// holds two or more places more than its own.
// - Once FStopping is set it stays set, no worker becomes idle and none is created.
// Thread safe, but for the functions marked as the listening thread's.
class TWorkerPool {
public:
    static constexpr std::size_t MaxWorkers = 10;
    // Connections whose request has begun that wait for a worker while the listening thread
    // hands out, as the listen backlog would.
    static constexpr std::size_t MaxHandOversWaiting = 5;
    // The name the system shows for the workers (/proc/<pid>/task/*/comm, top -H); at most 15
    // characters.
    static constexpr char WorkerThreadName[] = "quorvane-worker";

    // Called on an idle worker: waits in accept() for the next connection and tells where it came
    // from; an invalid socket once accepting has ended. The pool sets the time of the accept.
    using TAccept = std::function<THandOver()>;
    // Called on a worker: serves one connection to its close. False when its handler failed; the
    // worker then ends and leaves the pool.
    using TServe = std::function<bool(THandOver)>;
    // Wakes the listening thread while it hands out, when it waits in poll() and not on the pool.
    using TWakeListener = std::function<void()>;

    TWorkerPool(TAccept accept, TServe serve, TWakeListener wakeListener);
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    // What the listening thread found when something changed.
    struct TLook {
        bool Stop = false;
        // No worker idle and fewer than ten: a connection arriving now would find nobody in
        // accept().
        bool WorkersWanted = false;
        // With all ten serving: the connections waiting to be accepted, counted under the lock.
        std::size_t Waiting = 0;
    };
    // Listening thread. Waits until workers are wanted, a worker has ended (it is joined), or a
    // stop; while all ten serve, at most `period`, and then counts the connections waiting with
    // `countWaiting`. A worker that goes idle wakes nobody, it just accepts.
    TLook WaitForChange(std::chrono::milliseconds period,
                        const std::function<std::size_t()>& countWaiting);
    // Listening thread. Creates one idle worker for each of the `countWaiting()` connections
    // waiting, while workers are wanted and fewer than ten exist. False once stopping.
    bool AddIdleWorkers(const std::function<std::size_t()>& countWaiting);

    enum class THandingOut { Stop, Begun, WorkersAccept };
    // Listening thread. From now on no worker goes into accept(); Begun only when none is there
    // or on its way.
    THandingOut BeginHandingOut();
    // What the listening thread needs to know before it polls while handing out.
    struct TQueueLook {
        bool Stop = false;
        // The queue can take another connection.
        bool Room = false;
        // Connections wait in the queue and all ten serve.
        bool Full = false;
    };
    TQueueLook LookAtQueue();
    // What became of the connections given to the pool.
    struct TGiven {
        bool Stop = false;
        // Begun connections for which neither a worker nor a queue place was free, and queued
        // ones that made room for a connection from an address with fewer places.
        std::vector<THandOver> NotTaken;
        // Connections in the queue, and whether all ten serve meanwhile.
        std::size_t Queued = 0;
        bool Full = false;
    };
    // Listening thread, while handing out. Each of `begun` goes to a worker in standby, a new
    // worker or the queue; each of `timeUp` to a worker in standby or a new worker, or else to
    // `closing`, to be closed by the caller without the lock. `queuedPeers` is set to the
    // addresses of the connections in the queue afterwards, oldest first.
    // True when a connection from `peer` would take a place in a full queue that holds
    // connections from `queued`: another address holds at least two places more than its own.
    static bool MayTakeAPlace(std::span<const TPeerAddress> queued, TPeerAddress peer);
    TGiven Give(std::vector<THandOver>& begun, std::vector<THandOver>& timeUp,
                std::vector<THandOver>& closing, std::vector<TPeerAddress>& queuedPeers);
    // Listening thread. Workers accept themselves again; those in standby go idle. False once
    // stopping.
    bool EndHandingOut();

    // Any thread. No worker becomes idle from now on, workers in standby end, and the listening
    // thread is woken; workers serving a connection finish it first.
    void RequestStop();
    // Called by an idle worker whose accept found no descriptor or memory: waits a moment before
    // it tries again. False once stopping.
    bool WaitBeforeAcceptingAgain(std::chrono::milliseconds delay);

    // Listening thread, when it ends. Stops, and gives up the connections still queued: they are
    // never served, as connections left in the backlog at a stop.
    void EndHandingOutForGood();
    // Listening thread. Waits until no worker is in accept() or on its way there.
    void WaitUntilNoneAccepts();
    // Listening thread. Waits until every worker has ended, serving workers after their
    // connection.
    void JoinAll();

private:
    using TWorkers = std::vector<std::unique_ptr<TServerWorker>>;

    void Work(TServerWorker& worker);
    void TakeNextLocked(TServerWorker& worker);
    void LeaveLocked(TServerWorker& worker);
    bool GiveLocked(THandOver& connection);
    bool QueueLocked(THandOver& connection, std::vector<THandOver>& displaced);
    std::size_t ServingFromLocked(TPeerAddress peer, const TServerWorker& except) const;
    void StartLocked(TServerWorker::TState state, std::optional<THandOver> connection);
    void WakeListenerLocked();
    bool WorkersWantedLocked() const;
    bool AllServingLocked() const { return FServing == MaxWorkers; }
    TWorkers TakeEndedLocked();
    static void Join(TWorkers& workers);

    const TAccept FAccept;
    const TServe FServe;
    const TWakeListener FWakeListener;

    std::mutex FLock;
    // The listening thread waits on it until a worker is wanted, one has ended, or a stop.
    std::condition_variable FLoopChanged;
    // Workers that wait before accepting again wait on it.
    std::condition_variable FStopRequested;
    bool FStopping = false;
    bool FHandingOut = false;
    std::size_t FLive = 0;
    std::size_t FIdle = 0;
    std::size_t FStandby = 0;
    std::size_t FServing = 0;
    std::size_t FEnded = 0;
    // Changed by the listening thread only; the states inside are guarded by FLock.
    TWorkers FWorkers;
    // Connections whose request has begun, for the next worker that is done, oldest first.
    std::deque<THandOver> FHandOvers;
};
