#pragma once

#include "http/TCustomIpClient.h"

// The head of every file answer: the status line and the empty line, with no header fields.
inline void SendResponseHead(TCustomIpClient& client) {
    client.SendLine("HTTP/1.1 200 OK", "\r\n");
    client.SendLine("", "\r\n");
}
