#pragma once

#include <thread>

// One thread of a listening session's worker cache. FState is guarded by the session's mutex;
// FThread is started and joined by the session's listening thread only.
struct TServerWorker {
    enum class TState {
        // Waiting in accept() on the listening socket, or on its way there.
        Idle,
        // Running the accept handler for a connection.
        Serving,
        // Returned from its thread function, or about to: ready to be joined.
        Ended,
    };

    // A worker is created for a connection that waits, which it goes to accept at once.
    TState FState = TState::Idle;
    std::thread FThread;
};
