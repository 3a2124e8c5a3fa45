/*
 * Performs one request on a fresh non-blocking socket and classifies how it ended. Exchange runs
 * the steps connect, send, receive and judge in this order and skips the rest after the first that
 * is not Ok. Each step tries its system call and, when that would block, polls until one deadline
 * that all steps share. The answer ends when the server closes, so the request text has to ask for
 * that.
 */
#include "bench/TLoadRequest.h"

#include "bench/TAnswerMeter.h"
#include "http/TSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

using TClock = std::chrono::steady_clock;

// What is left of `deadline`, for poll(); 0 once it has passed.
int RemainingMs(TClock::time_point deadline) {
    // Rounded up: with 0.3 ms left, poll() gets 1 and sleeps, where 0 would report a time out
    // before the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// False on time out or error; `events` or a hang-up happened otherwise.
bool WaitFor(int handle, short events, TClock::time_point deadline) {
    for (;;) {
        pollfd entry{handle, events, 0};
        // The remaining time is computed anew in each round, so interrupting signals cannot
        // stretch the wait.
        const int result = ::poll(&entry, 1, RemainingMs(deadline));
        // An error or hang-up on the socket also counts as ready; the caller's next system call
        // finds out which it was.
        if (result > 0) {
            return true;
        }
        if (result == 0 || errno != EINTR) {
            return false;
        }
    }
}

// A non-blocking connect, so that a SYN dropped by a full accept queue is waited for only until
// the deadline; the time it costs is part of the latency, as a client would see it.
TRequestOutcome Connect(const TSocket& socket, std::uint16_t port, TClock::time_point deadline) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket.Handle(), reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
        0) {
        return TRequestOutcome::Ok;
    }
    if (errno != EINPROGRESS) {
        return TRequestOutcome::ConnectFailed;
    }
    if (!WaitFor(socket.Handle(), POLLOUT, deadline)) {
        return TRequestOutcome::TimedOut;
    }
    // Writable only means that the connection attempt is over; SO_ERROR tells whether it
    // succeeded.
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(socket.Handle(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        return TRequestOutcome::ConnectFailed;
    }
    return TRequestOutcome::Ok;
}

TRequestOutcome Send(const TSocket& socket, const std::string& request,
                     TClock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < request.size()) {
        // MSG_NOSIGNAL turns writing to a connection the peer has closed into an EPIPE error
        // instead of a SIGPIPE that would end the process.
        const ssize_t count =
            ::send(socket.Handle(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (count > 0) {
            // The kernel may take only a part; the next round continues after it.
            sent += static_cast<std::size_t>(count);
        } else if (count < 0 && errno == EAGAIN) {
            if (!WaitFor(socket.Handle(), POLLOUT, deadline)) {
                return TRequestOutcome::TimedOut;
            }
        } else if (count < 0 && errno != EINTR) {
            return TRequestOutcome::SendFailed;
        }
    }
    return TRequestOutcome::Ok;
}

// Reads until the peer closes, feeding each piece to the meter. What arrived before an error or
// time out stays counted there.
TRequestOutcome Receive(const TSocket& socket, TAnswerMeter& meter, TClock::time_point deadline) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::recv(socket.Handle(), buffer, sizeof buffer, 0);
        if (count > 0) {
            meter.Add(buffer, static_cast<std::size_t>(count));
        } else if (count == 0) {
            return TRequestOutcome::Ok;
        } else if (errno == EAGAIN) {
            if (!WaitFor(socket.Handle(), POLLIN, deadline)) {
                return TRequestOutcome::TimedOut;
            }
        } else if (errno != EINTR) {
            return TRequestOutcome::ReceiveFailed;
        }
    }
}

TRequestOutcome Judge(const TAnswerMeter& meter, std::optional<std::uint64_t> expectedBodyBytes) {
    if (meter.TotalBytes() == 0) {
        return TRequestOutcome::EmptyAnswer;
    }
    // An unset expectation compares unequal to any number, so without the first test every answer
    // would have the wrong length.
    if (expectedBodyBytes && meter.BodyBytes() != expectedBodyBytes) {
        return TRequestOutcome::WrongLength;
    }
    return TRequestOutcome::Ok;
}

TRequestOutcome Exchange(std::uint16_t port, const std::string& request,
                         std::optional<std::uint64_t> expectedBodyBytes,
                         TClock::time_point deadline, std::uint64_t& bytes) {
    // SOCK_NONBLOCK is what makes the calls return to the polling loops; on a blocking socket they
    // could wait past the deadline.
    const TSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.Valid()) {
        return TRequestOutcome::ConnectFailed;
    }
    TRequestOutcome outcome = Connect(socket, port, deadline);
    if (outcome == TRequestOutcome::Ok) {
        outcome = Send(socket, request, deadline);
    }
    TAnswerMeter meter;
    if (outcome == TRequestOutcome::Ok) {
        outcome = Receive(socket, meter, deadline);
    }
    // Set before the outcome is looked at, so that a failed exchange also reports the bytes it
    // received.
    bytes = meter.TotalBytes();
    if (outcome == TRequestOutcome::Ok) {
        outcome = Judge(meter, expectedBodyBytes);
    }
    return outcome;
}

} // namespace

const char* OutcomeName(TRequestOutcome outcome) {
    switch (outcome) {
    case TRequestOutcome::Ok:
        return "ok";
    case TRequestOutcome::ConnectFailed:
        return "connect";
    case TRequestOutcome::SendFailed:
        return "send";
    case TRequestOutcome::ReceiveFailed:
        return "receive";
    case TRequestOutcome::TimedOut:
        return "timeout";
    case TRequestOutcome::EmptyAnswer:
        return "empty";
    case TRequestOutcome::WrongLength:
        return "length";
    }
    return "?";
}

std::string LoadRequestText(const std::string& path) {
    // The path is inserted unchanged and must already be fit for a request line. Without
    // "Connection: close" a server could keep the connection open, and Receive would wait until
    // the deadline.
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

TRequestResult RunLoadRequest(std::uint16_t port, const std::string& request,
                              std::optional<std::uint64_t> expectedBodyBytes,
                              std::chrono::milliseconds timeout) {
    // Latency and deadline count from the same instant, before the socket is created, so
    // connecting uses up part of the timeout.
    const auto start = TClock::now();
    TRequestResult result;
    result.Outcome = Exchange(port, request, expectedBodyBytes, start + timeout, result.Bytes);
    result.Latency = TClock::now() - start;
    return result;
}
