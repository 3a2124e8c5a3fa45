#pragma once

#include <condition_variable>
#include <thread>

// One thread of a listening session's worker cache. FState is guarded by the session's mutex;
// FThread is started and joined by the session's listening thread only.
struct TServerWorker {
    enum class TState {
        // Waiting to be woken for the next pending connection.
        Idle,
        // Woken: about to try one accept; the listening thread waits until it has tried.
        Accepting,
        // Running the accept handler for a connection.
        Serving,
        // Returned from its thread function, ready to be joined.
        Ended,
    };

    TState FState = TState::Accepting;
    std::condition_variable FWake;
    std::thread FThread;
};
