#pragma once

#include <string>

// Qt ends the program with an English complaint and abort() where it cannot reach the display it
// is given: an X server that is not there, a platform named without its display. While this
// guard is held (around making the application object), Qt's messages are held back: a fatal one
// ends the program at once with `failure` on standard error and exit code 2, as for no display at
// all; on Release the held messages go out as Qt would have written them. One guard at a time,
// on the main thread; Qt's messages from other threads meanwhile are held back as well.
class TQtStartGuard {
public:
    explicit TQtStartGuard(std::string failure);
    ~TQtStartGuard();
    TQtStartGuard(const TQtStartGuard&) = delete;
    TQtStartGuard& operator=(const TQtStartGuard&) = delete;

    void Release();
};
