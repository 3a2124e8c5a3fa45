#pragma once

#include "common/TPseudoTerminal.h"

#include <string>
#include <string_view>

class TStopRequest;

// The simulated board's USB serial port: a pseudo-terminal whose other end a program opens at
// LinkPath(), a symbolic link to /dev/pts/N. Like a real board, it sends only while a program has
// the port open; what it sends meanwhile is lost. The link is removed again when the object goes
// away, unless someone has pointed it elsewhere. Its waits end within a tenth of a second once
// `stop` is requested.
class TBoardPort {
public:
    // Throws std::runtime_error when no terminal can be had or the link cannot be made; an
    // existing link at `linkPath` is replaced, anything else there is left alone.
    TBoardPort(std::string linkPath, const TStopRequest& stop);
    ~TBoardPort();
    TBoardPort(const TBoardPort&) = delete;
    TBoardPort& operator=(const TBoardPort&) = delete;

    const std::string& DevicePath() const { return FTerminal.SlaveName(); }
    const std::string& LinkPath() const { return FLinkPath; }

    // Whether a program has the port open now.
    bool Opened() const { return FTerminal.ReaderAttached(); }
    // Waits until a program opens the port; false when a stop came first.
    bool WaitUntilOpened() const;
    // With `waitForReader`, sends all of `bytes`, waiting for a program to open the port and to
    // read (until a stop). Without it, sends them only while the port is open and drops what
    // does not fit, as a USB serial chip drops what the computer does not take.
    void Send(std::string_view bytes, bool waitForReader);

private:
    const TStopRequest& FStop;
    TPseudoTerminal FTerminal;
    std::string FLinkPath;
};
