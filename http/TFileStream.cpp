#include "http/TFileStream.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

[[noreturn]] void ThrowSystemError(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

} // namespace

TFileStream::TFileStream(const std::string& path) {
    // O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer. O_NOCTTY: a
    // terminal must never become the program's controlling terminal.
    do {
        FHandle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (FHandle < 0 && errno == EINTR);
    if (FHandle < 0) {
        ThrowSystemError(errno, "cannot open " + path);
    }
    // Decided on the descriptor: the name may stand for something else by now.
    if (::fstat(FHandle, &FStatus) != 0) {
        const int error = errno;
        Close();
        ThrowSystemError(error, "cannot examine " + path);
    }
    if (!S_ISREG(FStatus.st_mode)) {
        Close();
        ThrowSystemError(ENOENT, "not a regular file: " + path);
    }
}

TFileStream::~TFileStream() {
    Close();
}

TFileStream::TFileStream(TFileStream&& other) noexcept
    : FHandle(std::exchange(other.FHandle, -1)), FStatus(other.FStatus), FBlocking(other.FBlocking),
      FBytesRead(other.FBytesRead), FFilledReads(other.FFilledReads), FAtEnd(other.FAtEnd) {}

TFileStream& TFileStream::operator=(TFileStream&& other) noexcept {
    if (this != &other) {
        Close();
        FHandle = std::exchange(other.FHandle, -1);
        FStatus = other.FStatus;
        FBlocking = other.FBlocking;
        FBytesRead = other.FBytesRead;
        FFilledReads = other.FFilledReads;
        FAtEnd = other.FAtEnd;
    }
    return *this;
}

std::size_t TFileStream::Read(char* buffer, std::size_t size) {
    // Made blocking before the first read only: an answer taken from a cache never reads, and
    // spares the call. Of the flags that F_SETFL changes, O_NONBLOCK is the only one set.
    if (!FBlocking) {
        if (::fcntl(FHandle, F_SETFL, 0) != 0) {
            ThrowSystemError(errno, "cannot set up file for reading");
        }
        FBlocking = true;
    }
    for (;;) {
        const ssize_t count = ::read(FHandle, buffer, size);
        if (count > 0) {
            FBytesRead += static_cast<std::size_t>(count);
            ++FFilledReads;
        } else if (count == 0 && size > 0) {
            FAtEnd = true;
        }
        if (count >= 0) {
            return static_cast<std::size_t>(count);
        }
        if (errno != EINTR) {
            ThrowSystemError(errno, "cannot read file");
        }
    }
}

bool TFileStream::ChangedWhileRead() const {
    const auto sizeAtOpen = static_cast<std::size_t>(FStatus.st_size);
    if (FAtEnd && FBytesRead < sizeAtOpen) {
        return true;
    }
    if (FFilledReads <= 1 && FBytesRead == sizeAtOpen) {
        return false;
    }
    struct stat now {};
    if (::fstat(FHandle, &now) != 0) {
        return true;
    }
    return now.st_size != FStatus.st_size || now.st_mtim.tv_sec != FStatus.st_mtim.tv_sec ||
           now.st_mtim.tv_nsec != FStatus.st_mtim.tv_nsec ||
           now.st_ctim.tv_sec != FStatus.st_ctim.tv_sec ||
           now.st_ctim.tv_nsec != FStatus.st_ctim.tv_nsec;
}

void TFileStream::Close() noexcept {
    if (FHandle >= 0) {
        ::close(std::exchange(FHandle, -1));
    }
}
