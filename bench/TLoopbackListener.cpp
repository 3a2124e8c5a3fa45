/*
 * Opens a TCP listener reachable from this machine only and reports the port it is bound to. Any
 * step that fails throws with the errno of that step.
 */
#include "bench/TLoopbackListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <system_error>

namespace {

[[noreturn]] void ThrowSystemError(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

TLoopbackListener ListenOnLoopback(std::uint16_t port, int backlog) {
    TLoopbackListener listener;
    listener.Socket = TSocket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener.Socket.Valid()) {
        ThrowSystemError("socket");
    }
    const int on = 1;
    // Has to precede bind(): it lets a restarted program take a fixed port while old connections
    // on it are still in TIME_WAIT.
    if (::setsockopt(listener.Socket.Handle(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        ThrowSystemError("SO_REUSEADDR");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener.Socket.Handle(), reinterpret_cast<const sockaddr*>(&address),
               sizeof address) != 0) {
        ThrowSystemError("bind");
    }
    if (::listen(listener.Socket.Handle(), backlog) != 0) {
        ThrowSystemError("listen");
    }
    // For port 0 the system picks the port during bind(), so the real number has to be read back
    // from the socket.
    socklen_t size = sizeof address;
    if (::getsockname(listener.Socket.Handle(), reinterpret_cast<sockaddr*>(&address), &size) !=
        0) {
        ThrowSystemError("getsockname");
    }
    listener.Port = ntohs(address.sin_port);
    return listener;
}
