#pragma once

#include "app/TFormMainServices.h"
#include "app/THostAddressReader.h"
#include "app/core/TProgramCore.h"
#include "common/TCallGate.h"
#include "serial/TApdComPort.h"
#include "serial/TBlockSerial.h"

#include <QTimer>
#include <QWidget>
#include <memory>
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

// The one window of the program: its controls and what they show, the dialogs and the view of the
// event log. It drives the program's core (the server, the training source, the document root,
// the tick and the log), which serves without it. Everything here runs on the UI thread except
// AddLogEntry (any thread).
class TFormMain final : public QWidget {
    Q_OBJECT

public:
    explicit TFormMain(TFormMainServices services = TFormMainServices::System());
    ~TFormMain() override;

    // For the program's tests and tools: what the window drives.
    const TProgramCore& Core() const { return *FCore; }
    const TTcpServer& TcpServer() const { return FCore->TcpServer(); }
    std::string HtdocsPfad() const { return FCore->HtdocsPfad(); }
    const TEventLog& EventLog() const { return FCore->EventLog(); }
    TTrainingValues TrainingValues() const { return FCore->TrainingValues(); }
    const TBlockSerial* Serial() const { return FSerial.get(); }
    // Applies the log entries that workers have handed over so far.
    void ApplyHandedOverLogEntries() { FCore->ApplyHandedOverLogEntries(); }

    // Thread safe.
    void AddLogEntry(const std::string& text, int severity);

    // What the command line, the late address, the benchmark and the screenshot do as an
    // operator would. UI thread only.
    // The items of "IP-Adresse", in order.
    std::vector<std::string> OfferedAddresses() const;
    // True when "IP-Adresse" offers `address`, spelled exactly so.
    bool OffersAddress(const std::string& address) const;
    // Selects the item of "IP-Adresse" spelled exactly `address`; false, and nothing changed, when
    // there is none.
    bool SelectAddress(const std::string& address);
    // Puts `text` into "Service-Nr.".
    void SetPortText(const std::string& text);
    // Selects the item of "Baud Rate" spelled exactly `rate`; none when there is no such item.
    void SelectBaudRate(const std::string& rate);
    // Clicks "Start" and "Anzeige Löschen".
    void PressStart();
    void PressClearLog();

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
    void ShowHtdocsPfad();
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

    // Destroyed explicitly, before the window's parts that it reports to.
    std::unique_ptr<TProgramCore> FCore;
    std::unique_ptr<TBlockSerial> FSerial;
    std::string FRechnername;
    // Reports of a failed "URL im Browser öffnen" pass here, from the thread that saw xdg-open end.
    std::shared_ptr<TCallGate> FBrowserFailureGate = std::make_shared<TCallGate>();

    bool FMovedOntoScreen = false;
    bool FOpened = false; // shown at least once

    TApdComPort ApdComPort1;
    QTimer Timer1;
    static constexpr int LogDrainDelay = 20; // milliseconds
    QTimer FLogDrainTimer;
    std::unique_ptr<THostAddressReader> FHostAddressReader;
};
