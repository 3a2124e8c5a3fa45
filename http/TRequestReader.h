#pragma once

#include <functional>
#include <string>

class TCustomIpClient;

// Reads a request head line by line up to its empty line, or until the peer closes the
// connection or reading fails (which includes the connection's head limits), and returns the
// request path of the last GET line read; "" when there was none. Every GET line is logged as
// "Pfad: " followed by its path, with severity 0. Nothing else of the request is used, and a
// further request on the same connection is not read.
// Call on the thread that serves the connection; addLogEntry must be thread safe.
std::string ReadRequestPath(TCustomIpClient& client,
                            const std::function<void(const std::string&, int)>& addLogEntry);
