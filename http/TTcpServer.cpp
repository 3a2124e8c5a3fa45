#include "http/TTcpServer.h"

#include "http/ESocketOpenError.h"
#include "http/TBindAddress.h"
#include "http/TListenerSession.h"
#include "http/TPortText.h"
#include "http/TSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <system_error>

namespace {

constexpr int ListenBacklog = 5;

[[noreturn]] void ThrowSocketOpenError(int error) {
    throw ESocketOpenError(std::error_code(error, std::generic_category()));
}

TSocket OpenListeningSocket(in_addr address, std::uint16_t port,
                            std::chrono::seconds firstBytesWait) {
    // Blocking: idle workers wait in accept() on it.
    TSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.Valid()) {
        ThrowSocketOpenError(errno);
    }
    // A stop and an immediate start on the same port must work, also with connections of the
    // stopped server still in TIME_WAIT.
    const int on = 1;
    if (::setsockopt(socket.Handle(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        ThrowSocketOpenError(errno);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr = address;
    local.sin_port = htons(port);
    if (::bind(socket.Handle(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ThrowSocketOpenError(errno);
    }
    // A connection is handed to accept() once its first bytes have arrived, so the worker it
    // wakes finds the request there instead of going back to sleep for it, and a client that
    // connects and says nothing holds no worker until the system stops waiting for it. Set
    // before listening, so that it holds for the first connection too. Without the option the
    // server works as well, only with a wake-up more per request.
    const int firstBytesSeconds = static_cast<int>(firstBytesWait.count());
    ::setsockopt(socket.Handle(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &firstBytesSeconds,
                 sizeof firstBytesSeconds);
    if (::listen(socket.Handle(), ListenBacklog) != 0) {
        ThrowSocketOpenError(errno);
    }
    return socket;
}

sockaddr_in BoundAddressOf(const TSocket& socket) {
    sockaddr_in bound{};
    socklen_t size = sizeof bound;
    if (::getsockname(socket.Handle(), reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
        ThrowSocketOpenError(errno);
    }
    return bound;
}

} // namespace

TTcpServer::TTcpServer() = default;

TTcpServer::~TTcpServer() {
    Close();
    // The owner is going away: connections still being served end now rather than whenever
    // their peers finish, so that going away is quick. Each session's destructor then waits for
    // its listening thread, which waits for its workers.
    for (const auto& session : FClosedSessions) {
        session->AbortConnections();
    }
    FClosedSessions.clear();
}

void TTcpServer::SetLocalHost(const std::string& host) {
    if (host != FLocalHost) {
        Close();
        FLocalHost = host;
    }
}

void TTcpServer::SetLocalPort(const std::string& port) {
    if (port != FLocalPort) {
        Close();
        FLocalPort = port;
    }
}

void TTcpServer::Open() {
    if (Active()) {
        return;
    }
    ReapFinishedSessions();
    // The port text is checked before the address is used, so text that is no port is reported
    // as such whatever the address.
    const std::uint16_t port = PortFromText(FLocalPort);
    const in_addr address = BindAddressFromText(FLocalHost);
    TSocket listening = OpenListeningSocket(address, port, ReadLimits.FirstBytesWait);
    const sockaddr_in bound = BoundAddressOf(listening);
    char dotted[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &bound.sin_addr, dotted, sizeof dotted);

    auto handler = [this, onAccept = OnAccept](TCustomIpClient& client) {
        if (onAccept) {
            onAccept(*this, client);
        }
    };
    try {
        FSession = std::make_unique<TListenerSession>(std::move(listening), std::move(handler),
                                                      ReadLimits, SendStallTimeout);
    } catch (const std::system_error& error) {
        throw ESocketOpenError(error.code());
    }
    FBoundPort = ntohs(bound.sin_port);
    FBoundAddress = dotted;
}

void TTcpServer::Close() {
    if (!FSession) {
        return;
    }
    FSession->RequestStop();
    FClosedSessions.push_back(std::move(FSession));
    FSession.reset();
    FBoundPort = 0;
    FBoundAddress.clear();
    ReapFinishedSessions();
}

void TTcpServer::ReapFinishedSessions() {
    // Only finished sessions, so that joining them does not block.
    std::erase_if(FClosedSessions, [](const auto& session) { return session->Finished(); });
}
