#pragma once

#include "http/TSocket.h"

#include <chrono>
#include <cstdint>

// The IPv4 address a connection came from, as the system gives it (network byte order); 0 when
// unknown. Connections are shared fairly between addresses: a home network has a tablet or two
// and at worst one device that misbehaves, which must not crowd out the others.
using TPeerAddress = std::uint32_t;

// A connection accepted by the listening thread on its way to a worker, with the time from which
// its head time limit runs.
struct THandOver {
    TSocket Socket;
    std::chrono::steady_clock::time_point Accepted;
    TPeerAddress Peer = 0;
};
