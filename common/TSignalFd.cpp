#include "common/TSignalFd.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

namespace {

sigset_t SignalSet(std::initializer_list<int> watched) {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : watched) {
        sigaddset(&set, signal);
    }
    return set;
}

void BlockSet(const sigset_t& set) {
    if (const int error = ::pthread_sigmask(SIG_BLOCK, &set, nullptr); error != 0) {
        throw std::system_error(error, std::generic_category(), "pthread_sigmask");
    }
}

int BlockAndOpen(std::initializer_list<int> watched) {
    const sigset_t set = SignalSet(watched);
    BlockSet(set);
    const int handle = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (handle < 0) {
        throw std::system_error(errno, std::generic_category(), "signalfd");
    }
    return handle;
}

} // namespace

void TSignalFd::Block(std::initializer_list<int> watched) {
    BlockSet(SignalSet(watched));
}

TSignalFd::TSignalFd(std::initializer_list<int> watched) : FSignals(BlockAndOpen(watched)) {}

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
