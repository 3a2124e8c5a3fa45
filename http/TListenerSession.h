#pragma once

#include "http/TCustomIpClient.h"
#include "http/TListenerPoll.h"
#include "http/TReadLimits.h"
#include "http/TServerWorker.h"
#include "http/TSocket.h"
#include "http/TWakeEvent.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What one open of the server runs: the listening socket, its listening thread and that thread's
// cache of at most ten workers. For each pending connection the listening thread wakes an idle
// worker or creates one; the worker accepts the connection, runs the handler and closes the
// connection. Stopping closes the door at once; the listening thread then ends the workers,
// waiting for those that are still serving a connection. Created and destroyed by the thread that
// opens and closes the server.
class TListenerSession {
public:
    using THandler = std::function<void(TCustomIpClient& client)>;

    static constexpr std::size_t MaxWorkers = 10;

    // Takes over a socket that is listening and non-blocking and starts the listening thread.
    // `handler` runs on the workers, up to MaxWorkers at a time. Throws std::system_error when
    // the thread or what it waits on cannot be created.
    TListenerSession(TSocket listening, THandler handler, TReadLimits limits,
                     std::chrono::milliseconds sendStallTimeout);
    // Stops, then waits until the listening thread and every worker have ended.
    ~TListenerSession();

    TListenerSession(const TListenerSession&) = delete;
    TListenerSession& operator=(const TListenerSession&) = delete;

    // Refuses new connections at once and tells the listening thread to end; does not wait.
    // Thread safe; stopping again does nothing more.
    void RequestStop();
    // Thread safe. Ends every connection being served, and each one accepted from now on, as if
    // its peer had gone: a handler waiting to read or send returns soon.
    void AbortConnections();

    // True once the listening thread and all its workers have ended, so destroying the session
    // does not block. Thread safe.
    bool Finished() const { return FFinished.load(std::memory_order_acquire); }

private:
    using TWorkers = std::vector<std::unique_ptr<TServerWorker>>;

    void Listen();
    bool DispatchPending();
    std::size_t PendingConnections() const;
    void WakeWorker();
    std::size_t AcceptingLocked() const;
    bool HasRoomLocked() const;
    TWorkers TakeEndedWorkersLocked();
    void EndWorkers();
    void Work(TServerWorker& worker);
    TSocket AcceptPending() const;
    bool Serve(TSocket connection);

    TSocket FListening;
    TWakeEvent FStopEvent;
    // A worker that may have been counted as still to accept after it had accepted asks the
    // listening thread to count the pending connections again.
    TWakeEvent FLookAgainEvent;
    TListenerPoll FPoll;
    const THandler FHandler;
    const TReadLimits FLimits;
    const std::chrono::milliseconds FSendStallTimeout;

    std::mutex FMutex;
    // The connections being served, for AbortConnections. Not FMutex: a worker takes this one
    // while it owns no other.
    std::mutex FServingLock;
    std::vector<TCustomIpClient*> FServing;
    bool FAborting = false;
    // The listening thread waits on it when all ten workers are busy.
    std::condition_variable FRoomFreed;
    bool FStopping = false;
    // Counts the listening thread's looks at the pending connections.
    std::uint64_t FDispatchRound = 0;
    // Changed by the listening thread only; the states inside are guarded by FMutex.
    TWorkers FWorkers;
    std::size_t FLastTaken = 0;

    std::atomic<bool> FFinished{false};
    // Last, so that everything above exists before the thread starts.
    std::thread FListener;
};
