#pragma once

#include <string>

// Stands in for the blocking serial-port object that the window keeps for the life of the
// window. It is created closed with no device and never opens, queries or touches a port, so
// the program runs the same on a machine without any serial port.
// Thread safe: nothing in it changes after construction.
class TBlockSerial {
public:
    TBlockSerial();
    ~TBlockSerial();
    TBlockSerial(const TBlockSerial&) = delete;
    TBlockSerial& operator=(const TBlockSerial&) = delete;

    bool IsOpen() const { return false; }
    // The device it would use; empty, since none is ever assigned.
    const std::string& Device() const { return FDevice; }

    // How many objects exist right now, so that tests can see that the window releases its own.
    static int LiveCount();

private:
    std::string FDevice;
};
