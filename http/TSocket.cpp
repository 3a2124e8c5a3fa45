#include "http/TSocket.h"

#include <sys/socket.h>
#include <unistd.h>
#include <utility>

TSocket::TSocket(TSocket&& other) noexcept : FHandle(other.Release()) {}

TSocket& TSocket::operator=(TSocket&& other) noexcept {
    if (this != &other) {
        Close();
        FHandle = other.Release();
    }
    return *this;
}

void TSocket::Shutdown(int how) const noexcept {
    if (Valid()) {
        ::shutdown(FHandle, how);
    }
}

void TSocket::Close() noexcept {
    if (Valid()) {
        // close() is not retried on EINTR: on Linux the descriptor is released either way.
        ::close(std::exchange(FHandle, -1));
    }
}

int TSocket::Release() noexcept {
    return std::exchange(FHandle, -1);
}
