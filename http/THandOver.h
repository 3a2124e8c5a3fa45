#pragma once

#include "http/TSocket.h"

#include <chrono>

// A connection accepted by the listening thread on its way to a worker, with the time from which
// its head time limit runs.
struct THandOver {
    TSocket Socket;
    std::chrono::steady_clock::time_point Accepted;
};
