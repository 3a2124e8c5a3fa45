#pragma once

#include "common/TSignalFd.h"

#include <QSocketNotifier>

class QWidget;

// SIGTERM, SIGINT and SIGHUP close the window as the operator would, so that what closing does
// (the server stopped, the workout in progress written as its file) also happens when the
// session ends, the machine shuts down or Ctrl+C is pressed in the terminal. UI thread only.
class TCloseOnSignal {
public:
    // First thing in main, before any thread exists: the signals are taken from then on.
    static void BlockEndSignals();

    explicit TCloseOnSignal(QWidget& window);

private:
    TSignalFd FSignals;
    QSocketNotifier FNotifier;
};
