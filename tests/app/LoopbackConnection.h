#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// A plain blocking client on 127.0.0.1 (or another loopback address) for the window tests.
class LoopbackConnection {
public:
    explicit LoopbackConnection(std::uint16_t port, in_addr_t host = INADDR_LOOPBACK) {
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(host);
        if (::connect(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            FError = errno;
        }
        timeval timeout{30, 0};
        ::setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~LoopbackConnection() { ::close(FSocket); }
    LoopbackConnection(const LoopbackConnection&) = delete;
    LoopbackConnection& operator=(const LoopbackConnection&) = delete;

    bool Connected() const { return FError == 0; }
    int Error() const { return FError; }
    void Send(const std::string& bytes) const {
        ::send(FSocket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // Everything up to the server's close.
    std::string ReadAll() const {
        std::string received;
        char buffer[4096];
        for (;;) {
            const ssize_t count = ::recv(FSocket, buffer, sizeof buffer, 0);
            if (count <= 0) {
                return received;
            }
            received.append(buffer, static_cast<std::size_t>(count));
        }
    }

private:
    int FSocket = -1;
    int FError = 0;
};
