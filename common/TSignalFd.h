#pragma once

#include "common/TFileHandle.h"

#include <initializer_list>
#include <optional>

// Signals as readable data on a descriptor, for poll() or an event loop, so that a program ends
// (or acts) through its own loop rather than in a handler. A signal reaches the descriptor only
// while no thread takes it the ordinary way, so the signals are blocked: call Block first thing in
// main, before any other thread exists, where threads come before the descriptor. They stay
// blocked when it goes, since the program is ending then and a second Ctrl+C must not kill it
// before it has cleaned up. One thread only.
class TSignalFd {
public:
    // Blocks `watched` for the calling thread and every thread it starts afterwards. Throws
    // std::system_error.
    static void Block(std::initializer_list<int> watched);

    // Blocks `watched` as Block does and opens a non-blocking descriptor for them. Throws
    // std::system_error.
    explicit TSignalFd(std::initializer_list<int> watched);

    int Handle() const { return FSignals.Handle(); }

    // The next pending signal's number, if one is pending.
    std::optional<int> TakeSignal();

private:
    TFileHandle FSignals;
};

// "SIGTERM" and the like, for the signals that end a program; "Signal" for any other.
const char* SignalName(int signalNumber);
