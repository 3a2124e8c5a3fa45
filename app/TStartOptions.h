#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TAddressWait;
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
    // Where the workouts read from the device are kept (--workouts), or none at all
    // (--no-workouts); both only with Serial.
    std::optional<std::string> Workouts;
    bool NoWorkouts = false;
};

// The outcome of reading the command line: the options to run with, or a text to print and the
// exit code to end with (0 after --help, 2 for a mistake on the command line).
struct TCommandLine {
    TStartOptions Options;
    std::optional<int> ExitCode;
    std::string Message;
};

// Reads the arguments after the program name; "--" ends the options. Every value is checked
// here, before any window exists. An address for --bind is localhost (also 127.0.0.1) or an IPv4
// address that a network may give this machine: one that is not on offer yet is waited for once
// the window is open (WaitForBindAddress). `lookup` is asked for the choices only to name them
// in the message for an address that can never be this machine's.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments, THostLookup& lookup);

// Reads an environment variable; null when it is not set.
using TEnvironment = std::function<const char*(const char* name)>;

// The outcome for a call that is fine but finds no display to open the window on: neither
// DISPLAY nor WAYLAND_DISPLAY is set, and no Qt platform is named in QT_QPA_PLATFORM. Empty when
// there is one.
std::optional<TCommandLine> MissingDisplay(const TEnvironment& environment);

// The outcome for a display that is named but cannot be reached, where Qt could not open it
// (an X server that is not running, QT_QPA_PLATFORM=xcb without DISPLAY): what names it, and
// the way out that MissingDisplay gives.
TCommandLine UnreachableDisplay(const TEnvironment& environment);

// The usage text of --help.
std::string StartOptionsHelp();

// The folder the workouts are kept in: none without --serial or with --no-workouts, the one of
// --workouts, otherwise $XDG_DATA_HOME/quorvane/workouts (~/.local/share/quorvane/workouts when
// XDG_DATA_HOME is unset, empty or not absolute, as the XDG base directories have it).
std::string WorkoutFolderOf(const TStartOptions& options, const TEnvironment& environment);

// The process's environment; HOME falls back to the user's home folder in the password database.
TEnvironment ProcessEnvironment();

// The services of a window that reads the device the options name, if any, and keeps its
// workouts.
void ApplySerialOption(TFormMainServices& services, const TStartOptions& options,
                       const TEnvironment& environment);

// Fills the window's controls from the options. Returns the message for an address that the
// window does not offer (yet); that address is left out then, the rest filled in. UI thread only.
std::optional<std::string> FillStartOptions(TFormMain& window, const TStartOptions& options);

// Presses "Start" when the options ask for it. UI thread only.
void PressStartIfAsked(TFormMain& window, const TStartOptions& options);

// How long --bind waits for its address: a network comes up within seconds of login, or a
// cable or an access point is missing and no waiting helps.
constexpr std::chrono::seconds BindAddressWaitLimit{120};

// For the address of --bind that FillStartOptions found not on offer yet: waits for it, up to
// `limit`, with the window open (TAddressWait). Once it is offered it is selected and "Start"
// pressed if asked; should it never come, `givenUp` is handed the message to end the program
// with, exit code 2. The wait lasts as long as the returned object, which must not outlive the
// window. UI thread only.
std::unique_ptr<TAddressWait>
WaitForBindAddress(TFormMain& window, const TStartOptions& options, std::chrono::milliseconds limit,
                   std::function<void(const std::string& message)> givenUp);
