#pragma once

#include <string>
#include <string_view>

class TStopRequest;

// The simulated board's USB serial port: a pseudo-terminal in raw mode whose other end a program
// opens at LinkPath(), a symbolic link to /dev/pts/N. Like a real board, it sends only while a
// program has the port open; what it sends meanwhile is lost. The link is removed again when the
// object goes away, unless someone has pointed it elsewhere. Its waits end within a tenth of a
// second once `stop` is requested.
class TPseudoTerminal {
public:
    // Throws std::runtime_error when no terminal can be had or the link cannot be made; an
    // existing link at `linkPath` is replaced, anything else there is left alone.
    TPseudoTerminal(std::string linkPath, const TStopRequest& stop);
    ~TPseudoTerminal();
    TPseudoTerminal(const TPseudoTerminal&) = delete;
    TPseudoTerminal& operator=(const TPseudoTerminal&) = delete;

    const std::string& DevicePath() const { return FDevicePath; }
    const std::string& LinkPath() const { return FLinkPath; }

    // Whether a program has the port open now.
    bool Opened() const;
    // Waits until a program opens the port; false when a stop came first.
    bool WaitUntilOpened() const;
    // With `waitForReader`, sends all of `bytes`, waiting for a program to open the port and to
    // read (until a stop). Without it, sends them only while the port is open and drops what
    // does not fit, as a USB serial chip drops what the computer does not take.
    void Send(std::string_view bytes, bool waitForReader);

private:
    const TStopRequest& FStop;
    int FMaster = -1;
    std::string FDevicePath;
    std::string FLinkPath;
};
