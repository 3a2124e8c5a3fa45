#pragma once

#include "common/TFileHandle.h"

#include <optional>

// SIGINT, SIGTERM and SIGHUP as readable data on a descriptor, for poll(), so that they end the
// simulator through its event loop, where the link is removed. Create it before any other thread
// exists: it blocks the signals for the process, and leaves them blocked when it goes, since the
// process is ending then and a second Ctrl+C must not kill it before it has cleaned up. One
// thread only.
class TSignalFd {
public:
    // Throws std::system_error.
    TSignalFd();

    int Handle() const { return FSignals.Handle(); }

    // The next pending signal's number, if one is pending.
    std::optional<int> TakeSignal();

private:
    TFileHandle FSignals;
};

// "SIGTERM" and the like.
const char* SignalName(int signalNumber);
