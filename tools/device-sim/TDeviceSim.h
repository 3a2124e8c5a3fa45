#pragma once

#include "common/TPseudoTerminal.h"
#include "common/TSignalFd.h"
#include "tools/device-sim/TDeviceLink.h"
#include "tools/device-sim/TLineSplitter.h"
#include "tools/device-sim/TSimCommand.h"
#include "tools/device-sim/TSimOptions.h"
#include "tools/device-sim/TTimerFd.h"
#include "tools/device-sim/TWorkout.h"

#include <csignal>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The device simulator: a cross-trainer's microcontroller behind a pseudo-terminal. One event
// loop on one thread watches the ending signals, the commands on standard input, the record
// clock and the replug clock; every change it makes is told on standard output in one German
// line, flushed at once, so that a person or a test can follow. Not thread safe: construct it on
// the main thread before any other thread exists (it blocks the ending signals) and run it there.
class TDeviceSim {
public:
    // Throws std::system_error.
    explicit TDeviceSim(TSimOptions options);

    // Plugs the device in and runs until "ende" or an ending signal, which remove the link;
    // returns the exit code. Throws ELinkRefused, ELinkFailed or std::system_error when the link
    // or a terminal cannot be had, at the start or on replugging; the link is removed then too.
    int Run();

private:
    void Plug();
    void Unplug();
    void ReadCommands();
    void Obey(const std::string& line);
    void Execute(TSimCommand command);
    void SendRecord();
    void Transmit(const std::string& bytes);
    void Say(std::string_view line) const;

    TSimOptions FOptions;
    // They end the simulator through its event loop, where the link is removed. Created before
    // any other thread exists.
    TSignalFd FSignals{SIGINT, SIGTERM, SIGHUP};
    TTimerFd FTakt;
    TTimerFd FReplug;
    TWorkout FWorkout;
    TLineSplitter FInput;
    // The link is declared after the terminal, so that it goes first: a reader that reacts to
    // the hang-up finds the path gone, as a USB device's name goes with the device.
    std::optional<TPseudoTerminal> FTerminal;
    std::optional<TDeviceLink> FLink;

    bool FInputOpen = true;
    bool FSilent = false;
    int FBabbleBurstsLeft = 0;
    std::size_t FBabbleBurstsSent = 0;
    bool FReaderAttached = false;
    bool FDropping = false;
    bool FEnded = false;
};
