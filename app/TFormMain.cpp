#include "app/TFormMain.h"

#include "app/TComboBox.h"
#include "app/TDesignFont.h"
#include "app/TErrorMessage.h"
#include "app/TFailedStartText.h"
#include "app/TListeningText.h"
#include "app/TTrainingSourceChoice.h"
#include "app/TWindowIcon.h"
#include "app/TWindowPlacement.h"
#include "http/ESocketOpenError.h"
#include "http/THtmlTextCache.h"
#include "http/TPortText.h"
#include "log/TLogTimeStamp.h"
#include "serial/TSerialSettings.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QMetaObject>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QThread>
#include <QToolButton>
#include <QWindow>
#include <exception>

namespace {

// The designed outer rectangle is 471 x 555 at left 487, top 183; the client area is what is
// left inside a classic frame.
constexpr QPoint DesignedPosition(487, 183);
constexpr QSize DesignedClientSize(463, 528);
const QMargins DesignedFrameMargins(4, 23, 4, 4);

std::string ToBytes(const QString& text) {
    return text.toUtf8().toStdString();
}

QString ToDisplay(const std::string& bytes) {
    return QString::fromUtf8(bytes);
}

} // namespace

TFormMain::TFormMain(TFormMainServices services)
    : FServices(std::move(services)),
      FLogDispatcher(
          FEventLog, FServices.RegionalSettings,
          [this] {
              QMetaObject::invokeMethod(
                  this, [this] { ScheduleLogDrain(); }, Qt::QueuedConnection);
          },
          [this] { return QThread::currentThread() == thread(); }),
      TcpServer1(std::make_unique<TTcpServer>()) {
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral(" Quorvane - COM to Network"));
    setWindowIcon(ProgramIcon());
    setFont(DesignFont(11));
    move(DesignedPosition);
    resize(DesignedClientSize);

    CreateControls();
    SetTabOrder();
    LetEnterPressButtons();

    FConnectionServices.AddLogEntry = [this](const std::string& text, int severity) {
        AddLogEntry(text, severity);
    };
    FConnectionServices.DocumentRoot = [this] { return HtdocsPfad(); };
    FConnectionServices.HtmlTextCache = std::make_shared<THtmlTextCache>();
    FConnectionServices.AppendTrainingResponse = [this](std::string& answer) {
        // Only when FormCreate failed before it chose the source: the request gets no answer.
        if (FTrainingSource) {
            FTrainingSource->AppendTrainingResponse(answer);
        }
    };
    TcpServer1->OnAccept = [this](TTcpServer& sender, TCustomIpClient& clientSocket) {
        TcpServer1Accept(sender, clientSocket);
    };

    // Requests that arrive one at a time would otherwise cost a wake-up, a model change and a
    // repaint of the list each; gathering them for a moment costs the operator nothing.
    FLogDrainTimer.setSingleShot(true);
    FLogDrainTimer.setInterval(LogDrainDelay);
    connect(&FLogDrainTimer, &QTimer::timeout, this,
            [this] { RunHandler([this] { FLogDispatcher.Drain(); }); });
    Timer1.setInterval(100);
    // A tick that falls due while the UI thread is busy is not made up.
    Timer1.setTimerType(Qt::CoarseTimer);
    ConnectHandlers();

    RunHandler([this] { FormCreate(); });
    // After FormCreate, which asks the lookup itself: from here on only the reader does.
    FHostAddressReader =
        std::make_unique<THostAddressReader>(FServices.HostLookup, [this](THostAddresses reading) {
            QMetaObject::invokeMethod(
                this,
                [this, reading = std::move(reading)] {
                    RunHandler([this, &reading] { ApplyHostAddresses(reading); });
                },
                Qt::QueuedConnection);
        });
    Timer1.start();
}

TFormMain::~TFormMain() {
    // Its readings are handed to this window.
    FHostAddressReader.reset();
    // Workers may still be serving; they log and read the document root and the training
    // values, so they are waited for before anything they use goes away.
    TcpServer1.reset();
    // The device reader logs from its thread; it is ended before the log closes.
    FTrainingSource.reset();
    FBrowserFailureGate->Close();
    FLogDispatcher.Close();
    FormDestroy();
}

void TFormMain::ScheduleLogDrain() {
    if (!FLogDrainTimer.isActive()) {
        FLogDrainTimer.start();
    }
}

template <typename Handler>
void TFormMain::RunHandler(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        FServices.Dialogs->ShowError(this, ErrorMessageText(error.what()));
    } catch (...) {
        FServices.Dialogs->ShowError(this, ErrorMessageText("Unbekannter Fehler"));
    }
}

template <typename Handler>
auto TFormMain::Guarded(Handler handler) {
    return [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); };
}

void TFormMain::ConnectHandlers() {
    connect(BtnStartServer, &QPushButton::clicked, this, Guarded(&TFormMain::BtnStartServerClick));
    connect(BtnStop, &QPushButton::clicked, this, Guarded(&TFormMain::BtnStopClick));
    connect(BtnVzAuswahl, &QToolButton::clicked, this, Guarded(&TFormMain::BtnVzAuswahlClick));
    connect(Button2, &QPushButton::clicked, this, Guarded(&TFormMain::Button2Click));
    connect(BtnStartBrowser, &QPushButton::clicked, this,
            Guarded(&TFormMain::BtnStartBrowserClick));
    connect(BtnCopyUrl, &QPushButton::clicked, this, Guarded(&TFormMain::BtnCopyUrlClick));
    connect(&Timer1, &QTimer::timeout, this, Guarded(&TFormMain::Timer1Timer));
    connect(CbBaudRate, &QComboBox::currentIndexChanged, this,
            Guarded(&TFormMain::CbBaudRateChange));
    CbIP->OnDropDown = Guarded(&TFormMain::CbIPDropDown);
}

void TFormMain::FormCreate() {
    // First, so that training data requests have their source whatever fails below.
    FTrainingSource = ChooseTrainingSource(
        FServices, FTraining, [this](const std::string& text, int severity, std::size_t times) {
            FLogDispatcher.AddLogEntry(text, severity, FServices.Clock(), times);
        });
    FHtdocsPfad = FServices.ProgramFolder;
    EdHtdocsPfad->setText(ToDisplay(FHtdocsPfad));
    FSerial = std::make_unique<TBlockSerial>();
    // Double buffering: Qt paints every widget through a back buffer already.
    FillComPortList();
    FRechnername = ReadHostName();
    EdRechnername->setText(ToDisplay(FRechnername));
    std::vector<std::string> addresses;
    if (!ReadHostAddresses(addresses, FRechnername)) {
        AddLogEntry("Fehler beim Lesen der Rechner IP.", 0);
    }
    for (const std::string& address : addresses) {
        CbIP->addItem(ToDisplay(address));
    }
    CbIP->addItem(QStringLiteral("localhost"));
    CbIP->setCurrentIndex(0);
    CbBaudRate->setCurrentIndex(DefaultBaudRateIndex);
    ResetTraining();
}

void TFormMain::FormDestroy() {
    FSerial.reset();
}

void TFormMain::FormClose() {
    BtnStopClick();
}

void TFormMain::closeEvent(QCloseEvent* event) {
    RunHandler([this] { FormClose(); });
    event->accept();
}

void TFormMain::showEvent(QShowEvent* event) {
    if (!FMovedOntoScreen) {
        FMovedOntoScreen = true;
        MoveOntoScreen();
    }
    if (!FOpened) {
        FOpened = true;
        RunHandler([this] { CbBaudRateChange(); });
    }
    QWidget::showEvent(event);
}

void TFormMain::MoveOntoScreen() {
    const QScreen* screen = QGuiApplication::screenAt(DesignedPosition);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    // The window system tells the frame's size only once it has framed the window; until then
    // the designed frame stands in.
    QMargins frame = DesignedFrameMargins;
    if (const QWindow* handle = windowHandle();
        handle != nullptr && !handle->frameMargins().isNull()) {
        frame = handle->frameMargins();
    }
    const QRect designed(DesignedPosition, size().grownBy(frame));
    const QPoint placed = PlaceOnScreen(designed, screen->availableGeometry());
    if (placed != DesignedPosition) {
        move(placed);
    }
}

void TFormMain::FillComPortList() {
    CbComPort->clear();
    for (const std::string& number : ComPortNumbers()) {
        CbComPort->addItem(ToDisplay(number));
    }
    CbComPort->setCurrentIndex(DefaultComPortIndex);
}

std::string TFormMain::ReadHostName() {
    return FServices.HostLookup->HostName();
}

bool TFormMain::ReadHostAddresses(std::vector<std::string>& list, const std::string& hostName) {
    return FServices.HostLookup->ResolveAddresses(hostName, list);
}

void TFormMain::ReadHostAddressesAgain() {
    if (FHostAddressReader) {
        FHostAddressReader->Request();
    }
}

void TFormMain::CbIPDropDown() {
    ReadHostAddressesAgain();
}

void TFormMain::ApplyHostAddresses(const THostAddresses& reading) {
    if (reading.HostName != FRechnername) {
        FRechnername = reading.HostName;
        EdRechnername->setText(ToDisplay(FRechnername));
    }
    QStringList items;
    for (const std::string& address : reading.Addresses) {
        items << ToDisplay(address);
    }
    // An address the operator has chosen stays on offer even when the system no longer lists it
    // for a moment: the choice is the operator's to change.
    const QString selected = CbIP->itemText(CbIP->currentIndex());
    const QString localhost = QStringLiteral("localhost");
    if (!selected.isEmpty() && selected != localhost && !items.contains(selected)) {
        items << selected;
    }
    items << localhost;
    CbIP->ReplaceItems(items);
    emit HostAddressesRead();
}

void TFormMain::AddLogEntry(const std::string& text, int severity) {
    FLogDispatcher.AddLogEntry(text, severity, FServices.Clock());
}

void TFormMain::Button2Click() {
    FEventLog.Clear();
}

std::string TFormMain::HtdocsPfad() const {
    const std::lock_guard lock(FHtdocsLock);
    return FHtdocsPfad;
}

void TFormMain::SetHtdocsPfad(const std::string& folder) {
    {
        const std::lock_guard lock(FHtdocsLock);
        FHtdocsPfad = folder;
    }
    EdHtdocsPfad->setText(ToDisplay(folder));
}

std::string TFormMain::SelectedCbIPText() const {
    const int index = CbIP->ItemIndex();
    if (index < 0) {
        return {};
    }
    return ToBytes(CbIP->itemText(index));
}

void TFormMain::BtnStartServerClick() {
    StartServer();
}

void TFormMain::StartServer() {
    if (TcpServer1->Active()) {
        BtnStopClick();
    }
    SetHtdocsPfad(FServices.ProgramFolder);
    TcpServer1->SetLocalHost(SelectedCbIPText());
    TcpServer1->SetLocalPort(ToBytes(EdPortNr->text()));
    try {
        TcpServer1->Open();
    } catch (const ESocketOpenError& error) {
        // Open has read the port text already, so it stands for a port.
        AddLogEntry(FailedStartText(error.code(), TcpServer1->LocalHost(),
                                    PortFromText(TcpServer1->LocalPort()),
                                    PortRightHelpFor(FServices.ProgramFolder)),
                    255);
        return;
    }
    AddLogEntry("Server gestartet", 0);
    const std::string listening = ListeningText(TcpServer1->BoundAddress() == "0.0.0.0",
                                                TcpServer1->LocalPort(), TcpServer1->BoundPort());
    if (!listening.empty()) {
        AddLogEntry(listening, 0);
    }
}

void TFormMain::BtnStopClick() {
    TcpServer1->Close();
    AddLogEntry("Server angehalten", 0);
}

void TFormMain::TcpServer1Accept(TTcpServer&, TCustomIpClient& clientSocket) {
    HandleConnection(clientSocket, FConnectionServices);
}

void TFormMain::CbBaudRateChange() {
    const std::optional<int> rate = BaudRateOfItem(CbBaudRate->ItemIndex());
    if (FOpened && rate && FTrainingSource) {
        FTrainingSource->UseBaudRate(*rate);
    }
}

void TFormMain::ResetTraining() {
    FTraining.ResetTraining(FServices.TrainingClock());
}

void TFormMain::AdvanceTraining() {
    FTraining.AdvanceTraining();
}

std::string TFormMain::ServiceUrl() const {
    return "http://" + SelectedCbIPText() + ":" + ToBytes(EdPortNr->text()) + "/" +
           "Crosstrainer/index.html";
}

void TFormMain::Timer1Timer() {
    const bool active = TcpServer1->Active();
    if (BtnStop->isEnabled() != active) {
        BtnStop->setEnabled(active);
    }
    if (BtnStartServer->isEnabled() == active) {
        BtnStartServer->setEnabled(!active);
    }
    ListBox1->clearSelection();
    const QString url = ToDisplay(ServiceUrl());
    if (EdURL->text() != url) {
        EdURL->setText(url);
    }
    AdvanceTraining();
}

void TFormMain::BtnStartBrowserClick() {
    if (!TcpServer1->Active()) {
        FServices.Dialogs->ShowNotStarted(this);
    }
    // xdg-open may end long after the click, when the window is gone: the gate keeps its report
    // from reaching a window that no longer exists.
    FServices.ShellOpen(ToBytes(EdURL->text()),
                        [this, gate = FBrowserFailureGate](const std::string& reason) {
                            gate->Pass([this, &reason] {
                                AddLogEntry("Browser konnte nicht geöffnet werden: " + reason, 255);
                            });
                        });
}

void TFormMain::BtnCopyUrlClick() {
    if (!TcpServer1->Active()) {
        FServices.Dialogs->ShowNotStarted(this);
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(EdURL->text());
}

void TFormMain::BtnVzAuswahlClick() {
    const std::optional<QString> folder = FServices.Dialogs->ChooseFolder(this);
    if (!folder) {
        return;
    }
    SetHtdocsPfad(ToBytes(*folder));
}
