#pragma once

#include "app/TFormDialogs.h"
#include "app/core/TCoreServices.h"
#include "common/TSystemHostLookup.h"
#include "common/VelmorGlobal.h"

#include <functional>
#include <memory>
#include <string>

// What the main window takes from the system, its core's included. The program uses the real
// ones; tests replace those that cannot run here (a person at a dialog, the host's name, a
// browser).
struct TFormMainServices : TCoreServices {
    std::shared_ptr<THostLookup> HostLookup;
    std::shared_ptr<TFormDialogs> Dialogs;
    // Opens `target` in the desktop's default program; a failure goes to `onFailure`, maybe later
    // and on another thread.
    std::function<void(const std::string& target, TShellOpenFailure onFailure)> ShellOpen;

    // The system's own: resolver, Qt dialogs, xdg-open, /proc/self/exe, the C locale, the
    // local wall clock, the monotonic clock; no serial device.
    static TFormMainServices System();
};
