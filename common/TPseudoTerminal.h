#pragma once

#include "common/TFileHandle.h"

#include <cstddef>
#include <string>
#include <string_view>

// One pseudo-terminal, standing in for a device's USB serial port: a simulated device holds the
// master, a reader opens the slave (SlaveName()) as it would open /dev/ttyUSB0. The line is raw
// (no echo, no line editing, bytes pass unchanged) at 115200 baud, as a UART's is; the master
// never blocks. Only the reader holds the slave, so the master sees when nobody has it open, and
// like a real port, what is sent meanwhile is lost. Destroying it closes the master, which hangs
// up the reader. One thread only.
class TPseudoTerminal {
public:
    // Throws std::system_error when the system gives no terminal.
    TPseudoTerminal();

    // For poll(): writable when there is room again, a hang-up while no reader has the slave open.
    int Handle() const { return FMaster.Handle(); }

    // "/dev/pts/N".
    const std::string& SlaveName() const { return FSlaveName; }

    // True while some process has the slave open.
    bool ReaderAttached() const;

    // Writes as much of `bytes` as the terminal takes now, never waiting for a reader; what does
    // not fit is the caller's to drop. Returns how many bytes were taken.
    std::size_t WriteWhatFits(std::string_view bytes);

    // Throws away what a reader wrote: a device here only talks, and unread input would in the
    // end stop the reader's writes.
    void DiscardReaderInput();

    // Throws away what a reader that left did not read, so that the next one begins with bytes
    // sent after it opened, as on a real port, whose driver forgets them at close.
    void DiscardUnreadOutput();

private:
    TFileHandle FMaster;
    std::string FSlaveName;
};
