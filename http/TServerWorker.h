#pragma once

#include <condition_variable>
#include <cstdint>
#include <thread>

// One thread of a listening session's worker cache. FState and FWokenRound are guarded by the
// session's mutex; FThread is started and joined by the session's listening thread only.
struct TServerWorker {
    enum class TState {
        // Waiting to be woken for the next pending connection.
        Idle,
        // Woken: about to try one accept. The listening thread counts it as taking one of the
        // pending connections.
        Accepting,
        // Running the accept handler for a connection.
        Serving,
        // Returned from its thread function, ready to be joined.
        Ended,
    };

    TState FState = TState::Accepting;
    // The session's dispatch round in which it was woken.
    std::uint64_t FWokenRound = 0;
    std::condition_variable FWake;
    std::thread FThread;
};
