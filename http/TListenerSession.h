#pragma once

#include "http/TCustomIpClient.h"
#include "http/TReadLimits.h"
#include "http/TServerWorker.h"
#include "http/TSocket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What one open of the server runs: the listening socket, its listening thread and a cache of at
// most ten workers. Idle workers wait in accept() on the listening socket themselves: the system
// wakes exactly one of them per connection, the one that has waited longest, so idle workers are
// taken in turn and a connection costs no hand-over between threads. The listening thread watches
// the socket only while no worker is idle and fewer than ten exist, and then creates one worker
// for each connection waiting, so workers appear only when needed. With ten serving, further
// connections wait in the backlog until a worker is back in accept(). While they wait there, the
// server is full: the listening thread then looks at the connections every ShedCheckPeriod and
// frees workers from those that misuse them (TOverloadRules.h).
// Once a full server finds a connection that holds a worker without its request, or connections
// have kept waiting for a while, the listening thread accepts for all (it hands out): it takes
// every connection at once, keeps those that have sent nothing in a waiting set of at most
// MaxSilentConnections, watched with poll(), and hands each to a worker only when its first bytes
// arrive, so that a silent connection costs a descriptor, not a worker and not a place in the
// listen queue. A silent connection whose head time runs out, or the oldest when the set is full,
// is handed to a free worker as one whose time is up, so that it is answered and logged as at the
// head time limit; without a free worker it is closed. Workers that finish meanwhile wait for a
// hand-over instead of accepting. Once the set and the hand-over queue are empty, idle workers
// accept again themselves.
// Stopping shuts the listening socket down, which refuses new connections at once and ends every
// accept() that waits, and the listening thread closes it as soon as no worker is left in
// accept(), so that the address is free again; workers serving a connection finish it first.
// Created and destroyed by the thread that opens and closes the server.
class TListenerSession {
public:
    using THandler = std::function<void(TCustomIpClient& client)>;

    static constexpr std::size_t MaxWorkers = 10;
    // Silent connections kept while the listening thread hands out, and connections whose request
    // has begun that wait for a worker meanwhile, as the listen backlog would.
    static constexpr std::size_t MaxSilentConnections = 128;
    static constexpr std::size_t MaxHandOversWaiting = 5;
    // How often the listening thread looks at the connections while all workers serve.
    static constexpr auto ShedCheckPeriod = std::chrono::milliseconds(100);
    // The names the system shows for the threads (/proc/<pid>/task/*/comm, top -H); at most 15
    // characters.
    static constexpr char ListenerThreadName[] = "quorvane-listen";
    static constexpr char WorkerThreadName[] = "quorvane-worker";

    // Takes over a socket that is listening in blocking mode and starts the listening thread.
    // `handler` runs on the workers, up to MaxWorkers at a time. Throws std::system_error when
    // the thread cannot be created.
    TListenerSession(TSocket listening, THandler handler, TReadLimits limits,
                     std::chrono::milliseconds sendStallTimeout);
    // Stops, then waits until the listening thread and every worker have ended.
    ~TListenerSession();

    TListenerSession(const TListenerSession&) = delete;
    TListenerSession& operator=(const TListenerSession&) = delete;

    // Refuses new connections at once and tells the threads to end; does not wait. The listening
    // thread closes the listening socket a moment later, also while connections are still being
    // served. Thread safe; stopping again does nothing more.
    void RequestStop();
    // Thread safe. Ends every connection being served, and each one accepted from now on, as if
    // its peer had gone: a handler waiting to read or send returns soon.
    void AbortConnections();

    // True once the listening thread and all its workers have ended, so destroying the session
    // does not block. Thread safe.
    bool Finished() const { return FFinished.load(std::memory_order_acquire); }

private:
    using TWorkers = std::vector<std::unique_ptr<TServerWorker>>;

    enum class TNext { Stop, AddWorkers, HandOut };

    void Listen();
    TNext WaitUntilWorkersWanted();
    bool HandOut();
    bool AcceptForWaitingSet(std::vector<THandOver>& timeUp);
    bool GiveToWorkerLocked(THandOver& connection);
    void SetHandingOut(bool handingOut);
    void WakeListenerLocked();
    bool WaitForConnection() const;
    bool AddWorkersForWaitingConnections();
    std::size_t WaitingConnections() const;
    bool WorkersWantedLocked() const;
    bool AllServingLocked() const { return FServing == MaxWorkers; }
    bool ShedForWaiting(std::size_t waiting);
    TWorkers TakeEndedWorkersLocked();
    void EndWorkers();
    void ShutdownListening();
    void CloseListeningOnceNoWorkerAccepts();

    void Work(TServerWorker& worker);
    void TakeNextLocked(TServerWorker& worker);
    TSocket AcceptNext();
    void LeaveCache(TServerWorker& worker);
    bool Serve(THandOver connection);

    // Shut down by whichever thread stops the session, closed by the listening thread; the lock
    // keeps the two apart. Used without it by the listening thread and the idle workers, which
    // are all done with it before it is closed.
    std::mutex FListeningLock;
    TSocket FListening;
    const THandler FHandler;
    const TReadLimits FLimits;
    const std::chrono::milliseconds FSendStallTimeout;

    std::mutex FMutex;
    // The listening thread waits on it until a worker is wanted, one has ended, or a stop.
    std::condition_variable FLoopChanged;
    // Workers that cannot accept for want of descriptors or memory wait on it before trying again.
    std::condition_variable FStopRequested;
    bool FStopping = false;
    // Workers that have not ended, those of them idle (in accept() or on the way there) and those
    // serving a connection. The server is full when FServing reaches MaxWorkers and a connection
    // waits (WaitingConnections()); only the listening thread then still sees the socket.
    std::size_t FLive = 0;
    std::size_t FIdle = 0;
    std::size_t FServing = 0;
    std::size_t FEnded = 0;
    // Changed by the listening thread only, under FMutex; the states inside are guarded by it.
    TWorkers FWorkers;
    // While set, the listening thread accepts for all and no worker goes into accept(); workers
    // without a connection wait in standby (FStandby of them).
    bool FHandingOut = false;
    std::size_t FStandby = 0;
    // Connections whose request has begun, for the next worker that is done, oldest first.
    std::deque<THandOver> FHandOvers;
    // Wakes the listening thread in poll() while it hands out.
    TSocket FWakeUp;
    // Listening thread only: the silent connections, oldest first.
    std::deque<THandOver> FSilent;

    struct TServingEntry {
        TCustomIpClient* Client;
        // Aborted to free its worker for a waiting connection, and not yet returned.
        bool Shed;
    };
    // The connections being served, for AbortConnections and ShedForWaiting. Not FMutex: a
    // worker takes this one while it owns no other.
    std::mutex FServingLock;
    std::vector<TServingEntry> FServingClients;
    bool FAborting = false;

    std::atomic<bool> FFinished{false};
    // Last, so that everything above exists before the thread starts.
    std::thread FListener;
};
