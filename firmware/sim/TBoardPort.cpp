#include "firmware/sim/TBoardPort.h"

#include "firmware/sim/TStopRequest.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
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

TBoardPort::TBoardPort(std::string linkPath, const TStopRequest& stop)
    : FStop(stop), FLinkPath(std::move(linkPath)) {
    struct stat existing {};
    if (::lstat(FLinkPath.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode)) {
        ::unlink(FLinkPath.c_str());
    }
    if (::symlink(DevicePath().c_str(), FLinkPath.c_str()) != 0) {
        throw SystemError("cannot link " + FLinkPath);
    }
}

TBoardPort::~TBoardPort() {
    char target[256] = {};
    const ssize_t length = ::readlink(FLinkPath.c_str(), target, sizeof target - 1);
    if (length > 0 && DevicePath() == std::string_view(target, static_cast<std::size_t>(length))) {
        ::unlink(FLinkPath.c_str());
    }
}

bool TBoardPort::WaitUntilOpened() const {
    while (!Opened()) {
        if (FStop.Requested()) {
            return false;
        }
        PauseBeforeLookingAgain();
    }
    return true;
}

void TBoardPort::Send(std::string_view bytes, bool waitForReader) {
    while (!bytes.empty() && !FStop.Requested()) {
        if (!Opened() && (!waitForReader || !WaitUntilOpened())) {
            return;
        }
        bytes.remove_prefix(FTerminal.WriteWhatFits(bytes));
        if (bytes.empty() || !waitForReader) {
            return;
        }
        // Room, or the reader gone (a hang-up); a signal or the bound ends it early as well.
        pollfd watched{FTerminal.Handle(), POLLOUT, 0};
        ::poll(&watched, 1, RoomWaitMs);
    }
}
