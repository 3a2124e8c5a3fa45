#include "http/TAcceptCall.h"

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>

TAcceptOutcome AcceptOutcomeOf(int error) {
    switch (error) {
    case EINTR:
    // Linux hands the network errors still pending on the new connection to accept(); they
    // concern that connection only (accept(2)).
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
        return TAcceptOutcome::TryNext;
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
        return TAcceptOutcome::NoResources;
    default:
        // EAGAIN on a non-blocking socket; EINVAL once it has been shut down.
        return TAcceptOutcome::Ended;
    }
}

TAccepted AcceptOne(int listening) {
    // Without SOCK_NONBLOCK the accepted socket is blocking, also from a non-blocking listener.
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    const int handle =
        ::accept4(listening, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
    if (handle >= 0) {
        return {TAcceptOutcome::Accepted, TSocket(handle),
                peer.sin_family == AF_INET ? peer.sin_addr.s_addr : TPeerAddress{0}};
    }
    return {AcceptOutcomeOf(errno), TSocket(), 0};
}
