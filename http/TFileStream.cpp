#include "http/TFileStream.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <utility>

TFileStream::TFileStream(const std::string& path) {
    do {
        FHandle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (FHandle < 0 && errno == EINTR);
    if (FHandle < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot open " + path);
    }
}

TFileStream::~TFileStream() {
    Close();
}

TFileStream::TFileStream(TFileStream&& other) noexcept
    : FHandle(std::exchange(other.FHandle, -1)) {}

TFileStream& TFileStream::operator=(TFileStream&& other) noexcept {
    if (this != &other) {
        Close();
        FHandle = std::exchange(other.FHandle, -1);
    }
    return *this;
}

std::size_t TFileStream::Read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t count = ::read(FHandle, buffer, size);
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "cannot read file");
        }
    }
}

void TFileStream::Close() noexcept {
    if (FHandle >= 0) {
        ::close(std::exchange(FHandle, -1));
    }
}
