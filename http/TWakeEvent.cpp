#include "http/TWakeEvent.h"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

TWakeEvent::TWakeEvent() : FHandle(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (FHandle < 0) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
}

TWakeEvent::~TWakeEvent() {
    ::close(FHandle);
}

void TWakeEvent::Signal() noexcept {
    const std::uint64_t one = 1;
    // A counter of 2^64 - 1 cannot be reached within any lifetime; EINTR cannot happen on a
    // non-blocking eventfd write.
    [[maybe_unused]] const ssize_t written = ::write(FHandle, &one, sizeof one);
}

void TWakeEvent::Clear() noexcept {
    std::uint64_t count = 0;
    // Nothing to read (EAGAIN) means it was not signalled; either way it is clear afterwards.
    [[maybe_unused]] const ssize_t read = ::read(FHandle, &count, sizeof count);
}
