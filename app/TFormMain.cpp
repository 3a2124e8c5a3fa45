#include "app/TFormMain.h"

#include "app/TComboBox.h"
#include "app/TDesignFont.h"
#include "app/TErrorMessage.h"
#include "app/TWindowIcon.h"
#include "app/TWindowPlacement.h"
#include "app/core/TTrainingSourceChoice.h"
#include "serial/TSerialSettings.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QMetaObject>
#include <QPushButton>
#include <QScopeGuard>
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
      FCore(std::make_unique<TProgramCore>(
          FServices,
          [this] {
              QMetaObject::invokeMethod(
                  this, [this] { ScheduleLogDrain(); }, Qt::QueuedConnection);
          },
          [this] { return QThread::currentThread() == thread(); })) {
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral(" Quorvane - COM to Network"));
    setWindowIcon(ProgramIcon());
    setFont(DesignFont(11));
    move(DesignedPosition);
    resize(DesignedClientSize);

    CreateControls();
    SetTabOrder();
    LetEnterPressButtons();

    // Requests that arrive one at a time would otherwise cost a wake-up, a model change and a
    // repaint of the list each; gathering them for a moment costs the operator nothing.
    FLogDrainTimer.setSingleShot(true);
    FLogDrainTimer.setInterval(LogDrainDelay);
    connect(&FLogDrainTimer, &QTimer::timeout, this,
            [this] { RunHandler([this] { FCore->ApplyHandedOverLogEntries(); }); });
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
    FBrowserFailureGate->Close();
    // It waits for the server's handlers in flight and ends the device reader, which hand their
    // log entries to this window.
    FCore.reset();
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
    FCore->ChooseTrainingSource();
    FCore->UseProgramFolder();
    ShowHtdocsPfad();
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
    FCore->ResetTraining();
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
    FCore->AddLogEntry(text, severity);
}

void TFormMain::Button2Click() {
    FCore->EventLog().Clear();
}

void TFormMain::SetHtdocsPfad(const std::string& folder) {
    FCore->SetHtdocsPfad(folder);
    ShowHtdocsPfad();
}

void TFormMain::ShowHtdocsPfad() {
    EdHtdocsPfad->setText(ToDisplay(FCore->HtdocsPfad()));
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
    // The core sets the document root back to the program's folder before it opens the server,
    // also when the port text turns out to be no port.
    const auto showFolder = qScopeGuard([this] { ShowHtdocsPfad(); });
    FCore->StartServer(SelectedCbIPText(), ToBytes(EdPortNr->text()));
}

void TFormMain::BtnStopClick() {
    FCore->StopServer();
}

void TFormMain::CbBaudRateChange() {
    const std::optional<int> rate = BaudRateOfItem(CbBaudRate->ItemIndex());
    if (FOpened && rate) {
        FCore->UseBaudRate(*rate);
    }
}

std::string TFormMain::ServiceUrl() const {
    return "http://" + SelectedCbIPText() + ":" + ToBytes(EdPortNr->text()) + "/" +
           "Crosstrainer/index.html";
}

void TFormMain::Timer1Timer() {
    const bool active = FCore->TcpServer().Active();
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
    FCore->Tick();
}

void TFormMain::BtnStartBrowserClick() {
    if (!FCore->TcpServer().Active()) {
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
    if (!FCore->TcpServer().Active()) {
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

std::vector<std::string> TFormMain::OfferedAddresses() const {
    std::vector<std::string> texts;
    for (int item = 0; item < CbIP->count(); ++item) {
        texts.push_back(ToBytes(CbIP->itemText(item)));
    }
    return texts;
}

namespace {

int FindItem(const QComboBox& comboBox, const std::string& text) {
    return comboBox.findText(ToDisplay(text), Qt::MatchFixedString | Qt::MatchCaseSensitive);
}

} // namespace

bool TFormMain::OffersAddress(const std::string& address) const {
    return FindItem(*CbIP, address) >= 0;
}

bool TFormMain::SelectAddress(const std::string& address) {
    const int index = FindItem(*CbIP, address);
    if (index < 0) {
        return false;
    }
    CbIP->setCurrentIndex(index);
    return true;
}

void TFormMain::SetPortText(const std::string& text) {
    EdPortNr->setText(ToDisplay(text));
}

void TFormMain::SelectBaudRate(const std::string& rate) {
    CbBaudRate->setCurrentIndex(FindItem(*CbBaudRate, rate));
}

void TFormMain::PressStart() {
    BtnStartServer->click();
}

void TFormMain::PressClearLog() {
    Button2->click();
}
