#pragma once

#include <string>

// Asks the desktop to "open" a document or URL with the user's default program, as a click on a
// link would: `xdg-open` is started with the target as its one argument, never through a shell,
// so no character of the target has a meaning of its own and no length limit applies (the text
// up to a NUL byte, if it holds one). The call returns once xdg-open is started; it never waits
// for the program that is opened. A failure (no xdg-open, a refused start, a non-zero exit) is
// not reported. Thread safe.
void ShellOpen(const std::string& target);
