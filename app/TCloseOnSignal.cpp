/*
 * Takes end signals from a descriptor in Qt's event loop, where closing a window is allowed.
 */
#include "app/TCloseOnSignal.h"

#include <QWidget>
#include <csignal>

void TCloseOnSignal::BlockEndSignals() {
    TSignalFd::Block({SIGTERM, SIGINT, SIGHUP});
}

TCloseOnSignal::TCloseOnSignal(QWidget& window)
    : FSignals({SIGTERM, SIGINT, SIGHUP}), FNotifier(FSignals.Handle(), QSocketNotifier::Read) {
    QObject::connect(&FNotifier, &QSocketNotifier::activated, &window, [this, &window] {
        bool any = false;
        // Empties the descriptor, so that several pending signals cause one close.
        while (FSignals.TakeSignal()) {
            any = true;
        }
        if (any) {
            window.close();
        }
    });
}
