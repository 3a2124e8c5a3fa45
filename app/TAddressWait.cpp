#include "app/TAddressWait.h"

#include "app/TFormMain.h"

TAddressWait::TAddressWait(TFormMain& window, const QString& address,
                           std::chrono::milliseconds limit, std::function<void()> offered,
                           std::function<void()> givenUp)
    : FWindow(window), FAddress(address), FOffered(std::move(offered)),
      FGivenUp(std::move(givenUp)) {
    FWindow.AddLogEntry("Warte auf Adresse " + FAddress.toStdString() + " …", 0);
    connect(&FWindow, &TFormMain::HostAddressesRead, this, &TAddressWait::Check);
    connect(&FCheckTimer, &QTimer::timeout, &FWindow, &TFormMain::ReadHostAddressesAgain);
    // The limit is a duration: QTimer runs on the monotonic clock, whatever the wall clock does.
    FLimitTimer.setSingleShot(true);
    FLimitTimer.setTimerType(Qt::PreciseTimer);
    connect(&FLimitTimer, &QTimer::timeout, this, &TAddressWait::GiveUp);
    FCheckTimer.start(CheckInterval);
    FLimitTimer.start(limit);
    // The first look at once: the address may have come since the window read its list.
    FWindow.ReadHostAddressesAgain();
}

void TAddressWait::Check() {
    if (!Waiting()) {
        return;
    }
    if (FWindow.TcpServer().Active()) {
        End();
        return;
    }
    if (FWindow.OffersAddress(FAddress.toStdString())) {
        End();
        FOffered();
    }
}

void TAddressWait::GiveUp() {
    // The list as last read decides.
    Check();
    if (FWaiting) {
        End();
        FGivenUp();
    }
}

void TAddressWait::End() {
    FWaiting = false;
    FCheckTimer.stop();
    FLimitTimer.stop();
    disconnect(&FWindow, nullptr, this, nullptr);
}
