#include "bench/TSignalWatch.h"

#include <csignal>
#include <initializer_list>
#include <optional>

namespace {

// The list's array lives as long as the list, here for the whole program.
constexpr std::initializer_list<int> WatchedSignals = {SIGTERM, SIGINT, SIGUSR1, SIGUSR2};

} // namespace

void TSignalWatch::BlockWatchedSignals() {
    TSignalFd::Block(WatchedSignals);
}

TSignalWatch::TSignalWatch(QObject* parent)
    : QObject(parent), FSignals(WatchedSignals),
      FNotifier(new QSocketNotifier(FSignals.Handle(), QSocketNotifier::Read, this)) {
    connect(FNotifier, &QSocketNotifier::activated, this, &TSignalWatch::ReadSignals);
}

TSignalWatch::~TSignalWatch() {
    // The notifier must stop watching before the descriptor goes.
    delete FNotifier;
}

void TSignalWatch::ReadSignals() {
    while (const std::optional<int> signal = FSignals.TakeSignal()) {
        emit Received(*signal);
    }
}
