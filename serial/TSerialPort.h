#pragma once

#include "serial/TSerialPortHandle.h"

#include <string>

// Why a serial device could not be opened.
enum class TSerialOpenError {
    None,
    NotFound,     // no such device (unplugged, or never there)
    NoPermission, // the user may not open it
    Busy,         // another program holds it exclusively
    NotSerial,    // the path names something else than a terminal (a folder, a file, …)
    RateRefused,  // the device does not take the baud rate
    Other,
};

struct TSerialOpenResult {
    TSerialPortHandle Port; // valid when Error is None
    TSerialOpenError Error = TSerialOpenError::None;
    int SystemError = 0; // errno of the failed step
};

// Opens `device` for reading the way a link to a microcontroller needs it: never blocking (not
// even for a modem's carrier), not as controlling terminal, exclusively (TIOCEXCL keeps others
// out, flock also a second reader running as root), raw 8N1 without handshake at `baudRate` in
// both directions. The settings are read back, since a driver may quietly keep others. A rate
// without a termios constant (14400) is set through termios2. What arrived before, perhaps at
// another rate, is discarded. Thread safe.
TSerialOpenResult OpenSerialPort(const std::string& device, int baudRate);
