/*
 * Answers every request with the same file, opened anew each time and sent in small chunks. The
 * threads all wait in accept() on one shared listener and each serves one connection at a time, so
 * their number limits how many are answered at once. The answer states no length; the end of the
 * connection marks the end of the body.
 */
#include "bench/TChunkLoopServer.h"

#include "http/TFileStream.h"

#include <cerrno>
#include <string_view>
#include <sys/socket.h>
#include <system_error>

namespace {

constexpr std::size_t MaxHeadBytes = 64 * 1024;

// Reads until the empty line that ends the head, so that closing leaves no unread bytes, which
// would turn the close into a reset.
bool ReadHead(int connection) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        // Tested before each read, so the head can pass the limit by up to one buffer before it is
        // refused.
        if (head.size() > MaxHeadBytes) {
            return false;
        }
        const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
        if (count > 0) {
            head.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool SendAll(int connection, const char* data, std::size_t size, int flags) {
    while (size > 0) {
        const ssize_t count = ::send(connection, data, size, flags);
        if (count > 0) {
            // send() may take only part of the data, so the rest is offered again; an interrupted
            // call simply repeats.
            data += count;
            size -= static_cast<std::size_t>(count);
        } else if (count < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

} // namespace

// MSG_NOSIGNAL makes a send to a client that has gone fail with an error instead of raising
// SIGPIPE, which would end the process.
TChunkLoopServer::TChunkLoopServer(std::string fileName, int threads, bool packed)
    : FFileName(std::move(fileName)), FSendFlags(MSG_NOSIGNAL | (packed ? MSG_MORE : 0)),
      FListener(ListenOnLoopback(0, 128)) {
    for (int i = 0; i < threads; ++i) {
        FThreads.emplace_back([this] { Accept(); });
    }
}

TChunkLoopServer::~TChunkLoopServer() {
    // Wakes the threads blocked in accept(); they return, and the jthreads are joined.
    FListener.Socket.Shutdown(SHUT_RDWR);
    // Joins here, while the listener and the file name still exist for the threads that use them.
    FThreads.clear();
}

void TChunkLoopServer::Accept() {
    for (;;) {
        const TSocket connection(
            ::accept4(FListener.Socket.Handle(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection.Valid()) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            // Reached once the destructor has shut the listener down, which ends this thread.
            return;
        }
        Serve(connection.Handle());
        // Also sends what MSG_MORE may still hold back, as the last chunk carries that flag too.
        connection.Shutdown(SHUT_RDWR);
    }
}

void TChunkLoopServer::Serve(int connection) const {
    if (!ReadHead(connection)) {
        return;
    }
    try {
        TFileStream file(FFileName);
        constexpr std::string_view head = "HTTP/1.1 200 OK\r\n\r\n";
        if (!SendAll(connection, head.data(), head.size(), FSendFlags)) {
            return;
        }
        char chunk[ChunkBytes];
        while (const std::size_t count = file.Read(chunk, sizeof chunk)) {
            if (!SendAll(connection, chunk, count, FSendFlags)) {
                return;
            }
        }
    } catch (const std::system_error&) {
        // A file that cannot be opened or read ends the connection.
    }
}
