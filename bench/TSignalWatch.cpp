#include "bench/TSignalWatch.h"

#include <cerrno>
#include <csignal>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

namespace {

sigset_t WatchedSignals() {
    sigset_t watched;
    sigemptyset(&watched);
    sigaddset(&watched, SIGTERM);
    sigaddset(&watched, SIGINT);
    sigaddset(&watched, SIGUSR1);
    sigaddset(&watched, SIGUSR2);
    return watched;
}

int OpenSignalFd() {
    const sigset_t watched = WatchedSignals();
    const int handle = ::signalfd(-1, &watched, SFD_NONBLOCK | SFD_CLOEXEC);
    if (handle < 0) {
        throw std::system_error(errno, std::generic_category(), "signalfd");
    }
    return handle;
}

} // namespace

void TSignalWatch::BlockWatchedSignals() {
    const sigset_t watched = WatchedSignals();
    pthread_sigmask(SIG_BLOCK, &watched, nullptr);
}

TSignalWatch::TSignalWatch(QObject* parent)
    : QObject(parent), FHandle(OpenSignalFd()),
      FNotifier(new QSocketNotifier(FHandle, QSocketNotifier::Read, this)) {
    connect(FNotifier, &QSocketNotifier::activated, this, &TSignalWatch::ReadSignals);
}

TSignalWatch::~TSignalWatch() {
    // The notifier must stop watching before the descriptor goes.
    delete FNotifier;
    ::close(FHandle);
}

void TSignalWatch::ReadSignals() {
    signalfd_siginfo info{};
    while (::read(FHandle, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        emit Received(static_cast<int>(info.ssi_signo));
    }
}
