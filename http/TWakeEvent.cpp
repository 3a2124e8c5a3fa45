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
    // Nobody reads the counter, so it cannot overflow within any lifetime; EINTR cannot happen
    // on a non-blocking eventfd write.
    [[maybe_unused]] const ssize_t written = ::write(FHandle, &one, sizeof one);
}
