#pragma once

#include "common/TFileHandle.h"

#include <sys/ioctl.h>
#include <utility>

// Owns the descriptor of an opened serial port, set exclusive. The exclusive mode belongs to the
// terminal, not to the descriptor: it is lifted before the close, or a terminal that outlives the
// close (a pseudo-terminal's master, another program still holding the port) would refuse our own
// next open. Move-only. Not thread safe.
class TSerialPortHandle {
public:
    TSerialPortHandle() noexcept = default;
    explicit TSerialPortHandle(TFileHandle port) noexcept : FPort(std::move(port)) {}
    ~TSerialPortHandle() { Close(); }

    TSerialPortHandle(TSerialPortHandle&& other) noexcept = default;
    TSerialPortHandle& operator=(TSerialPortHandle&& other) noexcept {
        if (this != &other) {
            Close();
            FPort = std::move(other.FPort);
        }
        return *this;
    }
    TSerialPortHandle(const TSerialPortHandle&) = delete;
    TSerialPortHandle& operator=(const TSerialPortHandle&) = delete;

    int Handle() const noexcept { return FPort.Handle(); }
    bool Valid() const noexcept { return FPort.Valid(); }

    void Close() noexcept {
        if (FPort.Valid()) {
            ::ioctl(FPort.Handle(), TIOCNXCL);
            FPort.Close();
        }
    }

private:
    TFileHandle FPort;
};
