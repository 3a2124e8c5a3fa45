#pragma once

#include "app/TFormMainServices.h"
#include "app/THostAddressReader.h"
#include "common/TCallGate.h"
#include "http/TConnectionHandler.h"
#include "http/TTcpServer.h"
#include "log/TEventLog.h"
#include "log/TLogDispatcher.h"
#include "serial/TApdComPort.h"
#include "serial/TBlockSerial.h"
#include "training/TTrainingSource.h"
#include "training/TTrainingState.h"

#include <QTimer>
#include <QWidget>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;
class TComboBox;
class TPanel;

// The one window of the program. Everything here runs on the UI thread except
// TcpServer1Accept (server workers) and AddLogEntry (any thread).
class TFormMain final : public QWidget {
    Q_OBJECT

public:
    explicit TFormMain(TFormMainServices services = TFormMainServices::System());
    ~TFormMain() override;

    // For the program's tests and tools: what the window holds.
    const TTcpServer& TcpServer() const { return *TcpServer1; }
    std::string HtdocsPfad() const;
    const TEventLog& EventLog() const { return FEventLog; }
    TTrainingValues TrainingValues() const { return FTraining.Snapshot(); }
    const TBlockSerial* Serial() const { return FSerial.get(); }
    // Applies the log entries that workers have handed over so far.
    void ApplyHandedOverLogEntries() { FLogDispatcher.Drain(); }

    // Thread safe.
    void AddLogEntry(const std::string& text, int severity);

    // Reads the host's addresses again, without waiting for the resolver: "IP-Adresse" offers
    // them once read, its selected item kept, and HostAddressesRead follows. UI thread only.
    void ReadHostAddressesAgain();

signals:
    void HostAddressesRead();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BtnStartServerClick();
    void BtnStopClick();
    void TcpServer1Accept(TTcpServer& sender, TCustomIpClient& clientSocket);
    void FormCreate();
    void FormDestroy();
    void BtnVzAuswahlClick();
    void Button2Click();
    void FormClose();
    void Timer1Timer();
    void BtnStartBrowserClick();
    void BtnCopyUrlClick();

    // UI thread. Applies the entries handed over by workers after LogDrainDelay, together with
    // all that arrive until then.
    void ScheduleLogDrain();
    void FillComPortList();
    std::string ReadHostName();
    bool ReadHostAddresses(std::vector<std::string>& list, const std::string& hostName);
    // Addresses appear while the program runs (the network comes up after login), so the list
    // is read again whenever it drops down.
    void CbIPDropDown();
    void ApplyHostAddresses(const THostAddresses& reading);
    void StartServer();
    void ResetTraining();
    void AdvanceTraining();
    // The serial link follows "Baud Rate" from the moment the window is open.
    void CbBaudRateChange();

    void CreateControls();
    void CreatePanelControls();
    void CreateServerGroupControls();
    void ConnectHandlers();
    void SetTabOrder();
    void LetEnterPressButtons();
    // Keeps the designed position where the window fits on its screen, and otherwise moves it
    // wholly onto the screen's free area.
    void MoveOntoScreen();
    void SetHtdocsPfad(const std::string& folder);
    std::string SelectedCbIPText() const;
    std::string ServiceUrl() const;
    // The default error handler: an error that escapes an event handler is shown, and the
    // program goes on.
    template <typename Handler>
    void RunHandler(Handler&& handler);
    template <typename Handler>
    auto Guarded(Handler handler);

    TFormMainServices FServices;

    // Controls, owned by their Qt parents.
    QLabel* Label1 = nullptr;
    TComboBox* CbComPort = nullptr;
    QLabel* Label6 = nullptr;
    TComboBox* CbBaudRate = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* EdRechnername = nullptr;
    QLabel* Label4 = nullptr;
    TComboBox* CbIP = nullptr;
    QLineEdit* EdIpAdrAUS = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* EdPortNr = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* EdHtdocsPfad = nullptr;
    QToolButton* BtnVzAuswahl = nullptr;
    TPanel* Panel1 = nullptr;
    QLineEdit* EdURL = nullptr;
    QPushButton* BtnStartBrowser = nullptr;
    QPushButton* BtnCopyUrl = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QPushButton* BtnStartServer = nullptr;
    QPushButton* BtnStop = nullptr;
    QPushButton* Button2 = nullptr;
    QListView* ListBox1 = nullptr;

    TTrainingState FTraining; // FTrainingStart, FStrecke, FEnergie and FTrainingLock
    // What training data requests are answered from: the simulation above, or the device.
    std::unique_ptr<TTrainingSource> FTrainingSource;
    mutable std::mutex FHtdocsLock;
    std::string FHtdocsPfad;
    std::unique_ptr<TBlockSerial> FSerial;
    TEventLog FEventLog; // the lines, FLastLogText and FRepeatCount
    std::string FRechnername;
    TLogDispatcher FLogDispatcher;
    // Reports of a failed "URL im Browser öffnen" pass here, from the thread that saw xdg-open end.
    std::shared_ptr<TCallGate> FBrowserFailureGate = std::make_shared<TCallGate>();

    bool FMovedOntoScreen = false;
    bool FOpened = false; // shown at least once

    TApdComPort ApdComPort1;
    QTimer Timer1;
    static constexpr int LogDrainDelay = 20; // milliseconds
    QTimer FLogDrainTimer;
    TConnectionServices FConnectionServices;
    std::unique_ptr<THostAddressReader> FHostAddressReader;
    // Last, so that it is destroyed first: its destruction waits for the handlers in flight,
    // which use everything above.
    std::unique_ptr<TTcpServer> TcpServer1;
};
