#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class TFormMain;
struct TFormMainServices;
class THostLookup;

// What the command line asks the window to do on its own: fill "IP-Adresse", "Service-Nr." and
// "Baud Rate" and press "Start", as an operator would right after the window appears, and read
// the training values from a device. For a computer that should serve the dashboard as soon as
// someone logs in.
struct TStartOptions {
    std::optional<std::string> Bind;   // an item of "IP-Adresse"
    std::optional<std::string> Port;   // the text for "Service-Nr."
    std::optional<std::string> Serial; // the device to read the training values from
    std::optional<std::string> Baud;   // an item of "Baud Rate"
    bool Start = false;
};

// The outcome of reading the command line: the options to run with, or a text to print and the
// exit code to end with (0 after --help, 2 for a mistake on the command line).
struct TCommandLine {
    TStartOptions Options;
    std::optional<int> ExitCode;
    std::string Message;
};

// Reads the arguments after the program name; "--" ends the options. Every value is checked
// here, before any window exists: the address against the choices the window will offer, which
// `lookup` is asked for only when --bind names something else than localhost.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments, THostLookup& lookup);

// Reads an environment variable; null when it is not set.
using TEnvironment = std::function<const char*(const char* name)>;

// The outcome for a call that is fine but finds no display to open the window on: neither
// DISPLAY nor WAYLAND_DISPLAY is set, and no Qt platform is named in QT_QPA_PLATFORM. Empty when
// there is one.
std::optional<TCommandLine> MissingDisplay(const TEnvironment& environment);

// The usage text of --help.
std::string StartOptionsHelp();

// The services of a window that reads the device the options name, if any.
void ApplySerialOption(TFormMainServices& services, const TStartOptions& options);

// Fills the window's controls from the options. Returns the message for an address that the
// window does not offer; nothing is changed then. UI thread only.
std::optional<std::string> FillStartOptions(TFormMain& window, const TStartOptions& options);

// Presses "Start" when the options ask for it. UI thread only.
void PressStartIfAsked(TFormMain& window, const TStartOptions& options);
