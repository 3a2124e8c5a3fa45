#pragma once

#include "http/TWakeEvent.h"

// What the listening thread waits for: connections that arrived on the listening socket since
// its last wait, a request to look at the pending connections again, and the stop event. Arrivals
// are reported once each (edge-triggered), so a connection that a worker is about to accept does
// not keep waking the listening thread. UI-free; used by the listening thread only.
class TListenerPoll {
public:
    enum class TEvent {
        // A connection arrived, or a worker asked to look again: count what is pending.
        LookAtPending,
        Stop,
        // The listening socket failed or waiting is impossible; the listening thread ends.
        Failed,
    };

    // Throws std::system_error when the epoll instance cannot be made.
    TListenerPoll(int listening, TWakeEvent& stop, TWakeEvent& lookAgain);
    ~TListenerPoll();

    TListenerPoll(const TListenerPoll&) = delete;
    TListenerPoll& operator=(const TListenerPoll&) = delete;

    // Blocks until something happened. A request to look again is used up by reporting it.
    TEvent Wait();

private:
    void Add(int handle, unsigned events);

    int FHandle = -1;
    const int FListening;
    const int FStop;
    TWakeEvent& FLookAgain;
};
