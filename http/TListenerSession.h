#pragma once

#include "http/TCustomIpClient.h"
#include "http/TMemoryTrim.h"
#include "http/TReadLimits.h"
#include "http/TServingConnections.h"
#include "http/TSocket.h"
#include "http/TWaitingSet.h"
#include "http/TWorkerPool.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// What one open of the server runs: the listening socket and its listening thread (the accept
// loop), which puts together the worker pool (TWorkerPool), the waiting set (TWaitingSet) and the
// shedding (TServingConnections). Idle workers wait in accept() on the listening socket
// themselves: the system wakes exactly one of them per connection, the one that has waited
// longest, so idle workers are taken in turn and a connection costs no hand-over between threads.
// The listening thread watches the socket only while no worker is idle and fewer than ten exist,
// and then creates one worker for each connection waiting, so workers appear only when needed.
// With ten serving, further connections wait in the backlog until a worker is back in accept().
// While they wait there, the server is full: the listening thread then looks at the connections
// every ShedCheckPeriod and frees workers from those that misuse them (TOverloadRules.h).
// Once a full server finds a connection that holds a worker without its request, or connections
// have kept waiting for a while, the listening thread accepts for all (it hands out): it takes
// every connection at once, keeps those that have sent nothing in the waiting set, watched with
// poll(), and hands each to a worker only when its first bytes arrive, so that a silent
// connection costs a descriptor, not a worker and not a place in the listen queue. A silent
// connection whose head time runs out, or the oldest of the address holding the most when the
// set is full, is handed to a free worker as one whose time is up, so that it is answered and
// logged as at the head time limit; without a free worker it is closed. Workers that finish
// meanwhile wait for a hand-over instead of accepting. While handing out, the workers, their
// queue and the waiting set are shared by peer address (TWorkerPool, TWaitingSet,
// TOverloadRules.h), so that one address cannot crowd out another. Once the set and the
// hand-over queue are empty, idle workers accept again themselves.
// Stopping shuts the listening socket down, which refuses new connections at once and ends every
// accept() that waits, and the listening thread closes it as soon as no worker is left in
// accept(), so that the address is free again; workers serving a connection finish it first.
// Created and destroyed by the thread that opens and closes the server.
class TListenerSession {
public:
    using THandler = std::function<void(TCustomIpClient& client)>;

    static constexpr std::size_t MaxWorkers = TWorkerPool::MaxWorkers;
    // Silent connections kept while the listening thread hands out, and connections whose request
    // has begun that wait for a worker meanwhile, as the listen backlog would.
    static constexpr std::size_t MaxSilentConnections = 128;
    static constexpr std::size_t MaxHandOversWaiting = TWorkerPool::MaxHandOversWaiting;
    // How often the listening thread looks at the connections while all workers serve.
    static constexpr auto ShedCheckPeriod = std::chrono::milliseconds(100);
    // The names the system shows for the threads (/proc/<pid>/task/*/comm, top -H); at most 15
    // characters.
    static constexpr char ListenerThreadName[] = "quorvane-listen";
    static constexpr const char* WorkerThreadName = TWorkerPool::WorkerThreadName;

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
    void AbortConnections() { FServing.EndAll(); }

    // True once the listening thread and all its workers have ended, so destroying the session
    // does not block. Thread safe.
    bool Finished() const { return FFinished.load(std::memory_order_acquire); }

private:
    void Listen();
    bool WatchWhileWorkersAccept();
    bool HandOut();
    bool AcceptIntoWaitingSet(std::vector<THandOver>& timeUp);
    void SetHandingOut(bool handingOut);
    void WakeListener();
    bool WaitForConnection() const;
    std::size_t WaitingConnections() const;
    void EndWorkers();
    void ShutdownListening();

    THandOver AcceptNext();
    bool Serve(THandOver connection);

    // Shut down by whichever thread stops the session, closed by the listening thread; the lock
    // keeps the two apart. Used without it by the listening thread and the idle workers, which
    // are all done with it before it is closed.
    std::mutex FListeningLock;
    TSocket FListening;
    const THandler FHandler;
    const TReadLimits FLimits;
    const std::chrono::milliseconds FSendStallTimeout;

    // Wakes the listening thread in poll() while it hands out.
    TSocket FWakeUp;
    // Listening thread only.
    TWaitingSet FWaiting;
    TServingConnections FServing;
    TMemoryTrim FMemoryTrim;
    // The addresses of the connections queued for a worker, as of the last hand-over.
    std::vector<TPeerAddress> FQueuedPeers;
    TWorkerPool FPool;

    std::atomic<bool> FFinished{false};
    // Last, so that everything above exists before the thread starts.
    std::thread FListener;
};
