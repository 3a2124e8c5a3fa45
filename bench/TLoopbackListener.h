#pragma once

#include "http/TSocket.h"

#include <cstdint>

// A blocking socket listening on 127.0.0.1 and the port it got.
struct TLoopbackListener {
    TSocket Socket;
    std::uint16_t Port = 0;
};

// Listens on 127.0.0.1:`port` (0: a free port of the system's choice). Throws std::system_error.
TLoopbackListener ListenOnLoopback(std::uint16_t port, int backlog);
