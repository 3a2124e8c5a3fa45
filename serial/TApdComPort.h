#pragma once

// Stands in for the serial-port component of the window's design: port number 1, the RTS line
// off, closed. It has no operation that opens the port or exchanges data, so it never touches
// a device. Thread safe: nothing in it changes after construction.
class TApdComPort {
public:
    TApdComPort();
    ~TApdComPort();
    TApdComPort(const TApdComPort&) = delete;
    TApdComPort& operator=(const TApdComPort&) = delete;

    int ComNumber() const { return FComNumber; }
    bool Rts() const { return FRts; }
    bool IsOpen() const { return false; }

    // How many components exist right now, so that tests can see that the window frees its own.
    static int LiveCount();

private:
    int FComNumber = 1;
    bool FRts = false;
};
