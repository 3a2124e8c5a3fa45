#pragma once

#include <functional>
#include <string>

// Told why a target could not be opened, in a few German words: "xdg-open nicht gefunden",
// "xdg-open endete mit Code 4". Must be thread safe.
using TShellOpenFailure = std::function<void(const std::string& reason)>;

// Asks the desktop to "open" a document or URL with the user's default program, as a click on a
// link would: `xdg-open` is started with the target as its one argument, never through a shell,
// so no character of the target has a meaning of its own and no length limit applies (the text
// up to a NUL byte, if it holds one). The call returns once xdg-open is started; it never waits
// for the program that is opened. A failure goes to `onFailure`, at most once: at once, on the
// calling thread, when xdg-open cannot be started; later, on a thread of its own, when it ends
// with another code than 0 or by a signal. Thread safe.
void ShellOpen(const std::string& target, TShellOpenFailure onFailure = {});
