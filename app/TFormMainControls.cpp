// The window's controls at their designed positions (pixels at 96 dpi). The controls keep their
// places when the window is resized, so there are no layouts here.
#include "app/TComboBox.h"
#include "app/TDesignFont.h"
#include "app/TEnterPressesButton.h"
#include "app/TFolderIcon.h"
#include "app/TFormMain.h"
#include "app/TPanel.h"
#include "log/view/TLogListView.h"
#include "serial/TSerialSettings.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <limits>

namespace {

// Creates a control as a child of `parent`, which then owns and deletes it. The position is
// relative to that parent, so a control in Panel1 or GroupBox2 is placed from that container's
// corner, not the window's.
template <typename Control>
Control* Place(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(left, top, width, height);
    return control;
}

// `width` is the designed minimum: a label designed 46 wide whose caption needs 60 ends up 60
// wide, and one that needs 40 keeps its 46. The text has to be set before the size hint is read.
QLabel* PlaceLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
                   const QString& caption) {
    auto* label = Place<QLabel>(parent, name, left, top, width, height);
    label->setText(caption);
    // Labels fit their captions, whatever the font's metrics: a cut-off caption helps nobody.
    label->resize(std::max(width, label->sizeHint().width()), height);
    return label;
}

// The style sheet fixes the rows of the drop-down list at 13 pixels; the closed box keeps the
// height given here.
TComboBox* PlaceComboBox(QWidget* parent, const char* name, int left, int top, int width,
                         int height) {
    auto* comboBox = Place<TComboBox>(parent, name, left, top, width, height);
    comboBox->setStyleSheet(QStringLiteral("QComboBox QAbstractItemView::item { height: 13px; }"));
    return comboBox;
}

QPushButton* PlaceButton(QWidget* parent, const char* name, int left, int top, int width,
                         int height, const QString& caption, const QFont& font) {
    auto* button = Place<QPushButton>(parent, name, left, top, width, height);
    button->setText(caption);
    button->setFont(font);
    return button;
}

} // namespace

// FCore must exist before this runs, because the log list at the end is built on its event log.
// Containers are created before the controls inside them, since each control needs its parent.
void TFormMain::CreateControls() {
    Label1 = PlaceLabel(this, "Label1", 16, 2, 46, 13, QStringLiteral("COM-Port"));
    CbComPort = PlaceComboBox(this, "CbComPort", 16, 16, 65, 21);
    Label6 = PlaceLabel(this, "Label6", 88, 2, 51, 13, QStringLiteral("Baud Rate"));
    CbBaudRate = PlaceComboBox(this, "CbBaudRate", 88, 16, 97, 21);
    // BaudMistake checks --baud against this same list, so a rate that the command line accepts
    // has an item here under the same spelling.
    for (const std::string& rate : BaudRates()) {
        CbBaudRate->addItem(QString::fromStdString(rate));
    }
    Label7 = PlaceLabel(this, "Label7", 192, 18, 220, 13, QString::fromUtf8(SerialFrameText));

    Label5 = PlaceLabel(this, "Label5", 16, 42, 67, 13, QStringLiteral("Rechnername"));
    EdRechnername = Place<QLineEdit>(this, "EdRechnername", 16, 56, 161, 21);
    EdRechnername->setReadOnly(true);
    Label4 = PlaceLabel(this, "Label4", 184, 42, 51, 13, QStringLiteral("IP-Adresse"));
    CbIP = PlaceComboBox(this, "CbIP", 184, 56, 113, 21);
    EdIpAdrAUS = Place<QLineEdit>(this, "EdIpAdrAUS", 184, 64, 89, 21);
    // Hidden because it lies across CbIP: both begin at x 184, and the rows from 64 to 76 belong
    // to both.
    EdIpAdrAUS->hide();
    Label2 = PlaceLabel(this, "Label2", 304, 42, 53, 13, QStringLiteral("Service-Nr."));
    EdPortNr = Place<QLineEdit>(this, "EdPortNr", 304, 56, 41, 21);
    EdPortNr->setText(QStringLiteral("29017"));
    // QLineEdit would otherwise cut its text at 32767 characters, and a longer text put in by
    // SetPortText would not arrive whole.
    EdPortNr->setMaxLength(std::numeric_limits<int>::max());

    Label3 = PlaceLabel(this, "Label3", 16, 78, 57, 13, QStringLiteral("htdocs-Pfad"));
    EdHtdocsPfad = Place<QLineEdit>(this, "EdHtdocsPfad", 16, 91, 417, 21);
    EdHtdocsPfad->setReadOnly(true);
    BtnVzAuswahl = Place<QToolButton>(this, "BtnVzAuswahl", 432, 89, 25, 25);
    BtnVzAuswahl->setAutoRaise(true);
    // Neither a click nor the Tab key moves the focus here, which is why the button has no place
    // in the chain of SetTabOrder.
    BtnVzAuswahl->setFocusPolicy(Qt::NoFocus);
    BtnVzAuswahl->setIcon(FolderIcon());
    BtnVzAuswahl->setIconSize(QSize(21, 21));

    // Built without Place, which passes a constructor the parent alone, while the panel takes its
    // two bevels first.
    Panel1 = new TPanel(TPanel::TBevel::Raised, TPanel::TBevel::Lowered, this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 120, 449, 65);
    CreatePanelControls();

    GroupBox2 = Place<QGroupBox>(this, "GroupBox2", 8, 192, 449, 329);
    GroupBox2->setTitle(QStringLiteral(" Server "));
    // Child widgets inherit this bold font unless they set their own, so the buttons inside are
    // given a regular one. The style sheet names QGroupBox, which keeps the blue off the buttons.
    GroupBox2->setFont(DesignFont(13, true));
    GroupBox2->setStyleSheet(QStringLiteral("QGroupBox { color: blue; }"));
    CreateServerGroupControls();
}

// Needs Panel1, whose corner is at 8, 120: the URL field at 8, 9 therefore appears at 16, 129 in
// the window.
void TFormMain::CreatePanelControls() {
    const QFont bold = DesignFont(11, true);
    EdURL = Place<QLineEdit>(Panel1, "EdURL", 8, 9, 425, 21);
    EdURL->setReadOnly(true);
    EdURL->setFont(bold);
    BtnStartBrowser = PlaceButton(Panel1, "BtnStartBrowser", 16, 36, 193, 23,
                                  QStringLiteral("URL im Browser öffnen"), bold);
    BtnCopyUrl =
        PlaceButton(Panel1, "BtnCopyUrl", 224, 36, 193, 23, QStringLiteral("URL kopieren"), bold);
}

// Needs GroupBox2 as the parent and FCore for the log; positions count from the group box's
// corner.
void TFormMain::CreateServerGroupControls() {
    const QFont regular = DesignFont(13);
    BtnStartServer =
        PlaceButton(GroupBox2, "BtnStartServer", 8, 24, 57, 25, QStringLiteral("Start"), regular);
    BtnStop = PlaceButton(GroupBox2, "BtnStop", 72, 24, 49, 25, QStringLiteral("Stop"), regular);
    Button2 = PlaceButton(GroupBox2, "Button2", 312, 24, 129, 25, QStringLiteral("Anzeige Löschen"),
                          regular);

    ListBox1 = new TLogListView(FCore->EventLog(), GroupBox2);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(8, 56, 433, 265);
}

void TFormMain::SetTabOrder() {
    // Qt has one tab chain for the window: the group box's controls come first (its place is 0),
    // then the window's own controls, then the panel's (its place is 8).
    const QList<QWidget*> chain = {
        BtnStartServer, BtnStop, Button2,      ListBox1,   CbComPort, EdPortNr,        EdIpAdrAUS,
        EdRechnername,  CbIP,    EdHtdocsPfad, CbBaudRate, EdURL,     BtnStartBrowser, BtnCopyUrl};
    // Each call puts the second control right after the first, so the pairs must be linked from
    // front to back: 14 controls take 13 calls. All of them must have been created by then.
    for (qsizetype index = 1; index < chain.size(); ++index) {
        QWidget::setTabOrder(chain[index - 1], chain[index]);
    }
    // The first in the tab order has the focus when the window opens. Qt would otherwise give it
    // to the first control created that takes focus.
    chain.front()->setFocus();
}

// Runs after CreateControls, as it needs the finished buttons. BtnVzAuswahl is left out: without
// focus it receives no key presses.
void TFormMain::LetEnterPressButtons() {
    for (QPushButton* button : {BtnStartServer, BtnStop, Button2, BtnStartBrowser, BtnCopyUrl}) {
        new TEnterPressesButton(button);
    }
}
