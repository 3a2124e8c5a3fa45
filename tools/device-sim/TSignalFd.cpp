#include "tools/device-sim/TSignalFd.h"

#include <cerrno>
#include <csignal>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

namespace {

sigset_t EndingSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

int BlockAndOpen() {
    const sigset_t signals = EndingSignals();
    if (::sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) {
        throw std::system_error(errno, std::generic_category(), "sigprocmask");
    }
    const int handle = ::signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (handle < 0) {
        throw std::system_error(errno, std::generic_category(), "signalfd");
    }
    return handle;
}

} // namespace

TSignalFd::TSignalFd() : FSignals(BlockAndOpen()) {}

std::optional<int> TSignalFd::TakeSignal() {
    signalfd_siginfo info{};
    if (::read(FSignals.Handle(), &info, sizeof info) != static_cast<ssize_t>(sizeof info)) {
        return std::nullopt;
    }
    return static_cast<int>(info.ssi_signo);
}

const char* SignalName(int signalNumber) {
    switch (signalNumber) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "Signal";
    }
}
