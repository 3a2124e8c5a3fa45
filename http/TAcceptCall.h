#pragma once

#include "http/THandOver.h"
#include "http/TSocket.h"

// What one accept() on a listening socket came to, the errno of a failed one sorted by what the
// caller does next. The one list for every place that accepts.
enum class TAcceptOutcome {
    // Socket holds the connection (blocking, close-on-exec).
    Accepted,
    // This connection went away before it was taken, or failed on the network, or a signal came:
    // the next one.
    TryNext,
    // The system had no descriptor or memory for it; the connection stays in the backlog, and
    // trying again at once would only spin.
    NoResources,
    // Nothing waits on a non-blocking socket, or the socket was shut down or is no longer usable.
    Ended,
};

TAcceptOutcome AcceptOutcomeOf(int error);

struct TAccepted {
    TAcceptOutcome Outcome;
    TSocket Socket;
    // Where an accepted connection came from.
    TPeerAddress Peer = 0;
};

// One accept4() on `listening`.
TAccepted AcceptOne(int listening);
