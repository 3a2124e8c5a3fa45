#pragma once

#include "http/THandOver.h"

#include <condition_variable>
#include <optional>
#include <thread>

// One thread of the worker pool. FState and FHandOver are guarded by the pool's lock; FThread is
// started and joined by the listening thread only.
struct TServerWorker {
    enum class TState {
        // Waiting in accept() on the listening socket, or on its way there.
        Idle,
        // Waiting on FWake for the listening thread to hand it a connection, while the listening
        // thread accepts for all.
        Standby,
        // Running the accept handler for a connection, or about to run it for FHandOver.
        Serving,
        // Returned from its thread function, or about to: ready to be joined.
        Ended,
    };

    // A worker is created for a connection that waits, which it goes to accept at once, or for
    // one handed to it.
    TState FState = TState::Idle;
    std::optional<THandOver> FHandOver;
    // While serving: where its connection came from.
    TPeerAddress FPeer = 0;
    // Notified when the listening thread changes FState of a worker in standby, or stops.
    std::condition_variable FWake;
    std::thread FThread;
};
