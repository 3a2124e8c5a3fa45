#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>

class TFormMain;

// Waits for "IP-Adresse" to offer an address, for a computer that is started before its network
// has given it that address. The event log says "Warte auf Adresse 192.168.1.20 …"; the window
// reads its addresses again every CheckInterval, on its reader's thread, so it stays responsive
// throughout. Once the address is offered, `offered` runs; once `limit` has passed without it,
// `givenUp`. Should the operator start the server meanwhile, the wait ends quietly: from then on
// the window is theirs. Each runs at most once, and nothing runs after the other. UI thread only;
// must not outlive the window.
class TAddressWait final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds CheckInterval{1000};

    TAddressWait(TFormMain& window, const QString& address, std::chrono::milliseconds limit,
                 std::function<void()> offered, std::function<void()> givenUp);

    bool Waiting() const { return FWaiting; }

private:
    void Check();
    void GiveUp();
    void End();

    TFormMain& FWindow;
    const QString FAddress;
    const std::function<void()> FOffered;
    const std::function<void()> FGivenUp;
    bool FWaiting = true;
    QTimer FCheckTimer;
    QTimer FLimitTimer;
};
