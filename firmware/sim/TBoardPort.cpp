#include "firmware/sim/TPseudoTerminal.h"

#include "firmware/sim/TStopRequest.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// The master end has no event for "opened": it stops reporting the hang-up. So it is looked at
// again after this pause.
void PauseBeforeLookingAgain() {
    const timespec pause{0, 10'000'000};
    ::nanosleep(&pause, nullptr);
}

// A wait for room, bounded so that a stop requested meanwhile is seen.
constexpr int RoomWaitMs = 100;

} // namespace

TPseudoTerminal::TPseudoTerminal(std::string linkPath, const TStopRequest& stop)
    : FStop(stop), FLinkPath(std::move(linkPath)) {
    termios raw{};
    cfmakeraw(&raw);
    cfsetspeed(&raw, B115200);
    int slave = -1;
    if (::openpty(&FMaster, &slave, nullptr, &raw, nullptr) != 0) {
        throw SystemError("no pseudo-terminal");
    }
    // Only the program that opens the port holds the other end, so that the master sees when
    // nobody has it open.
    const char* name = ::ttyname(slave);
    FDevicePath = name != nullptr ? name : "";
    ::close(slave);
    const int flags = ::fcntl(FMaster, F_GETFL);
    if (FDevicePath.empty() || flags < 0 || ::fcntl(FMaster, F_SETFL, flags | O_NONBLOCK) != 0 ||
        ::fcntl(FMaster, F_SETFD, FD_CLOEXEC) != 0) {
        ::close(FMaster);
        throw SystemError("pseudo-terminal not usable");
    }
    struct stat existing {};
    if (::lstat(FLinkPath.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode)) {
        ::unlink(FLinkPath.c_str());
    }
    if (::symlink(FDevicePath.c_str(), FLinkPath.c_str()) != 0) {
        const std::runtime_error error = SystemError("cannot link " + FLinkPath);
        ::close(FMaster);
        throw error;
    }
}

TPseudoTerminal::~TPseudoTerminal() {
    char target[256] = {};
    const ssize_t length = ::readlink(FLinkPath.c_str(), target, sizeof target - 1);
    if (length > 0 && FDevicePath == std::string_view(target, static_cast<std::size_t>(length))) {
        ::unlink(FLinkPath.c_str());
    }
    ::close(FMaster);
}

bool TPseudoTerminal::Opened() const {
    // The master reports a hang-up while no descriptor of the other end is open.
    pollfd watched{FMaster, POLLOUT, 0};
    return ::poll(&watched, 1, 0) >= 0 && (watched.revents & POLLHUP) == 0;
}

bool TPseudoTerminal::WaitUntilOpened() const {
    while (!Opened()) {
        if (FStop.Requested()) {
            return false;
        }
        PauseBeforeLookingAgain();
    }
    return true;
}

void TPseudoTerminal::Send(std::string_view bytes, bool waitForReader) {
    while (!bytes.empty() && !FStop.Requested()) {
        if (!Opened() && (!waitForReader || !WaitUntilOpened())) {
            return;
        }
        const ssize_t written = ::write(FMaster, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        const bool full = written == 0 || errno == EAGAIN || errno == EINTR;
        if (!waitForReader || !full) {
            return;
        }
        // Room, or the reader gone (a hang-up); a signal or the bound ends it early as well.
        pollfd watched{FMaster, POLLOUT, 0};
        ::poll(&watched, 1, RoomWaitMs);
    }
}
