// The window as it is built and filled at creation.
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>

class TFormMainLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void controlsStandAtTheirDesignedPlaces_data();
    void controlsStandAtTheirDesignedPlaces();
    void windowHasItsCaptionAndSize();
    void tabOrderFollowsTheDesign();
    void creationFillsTheFields();
    void hostAddressesComeInResolverOrderThenLocalhost();
    void unresolvableHostGivesLocalhostAndANormalLogLine();
    void hostWithoutAddressesLogsNothing();
    void serialChoicesAcceptTypedValues();
    void bothServerButtonsAreEnabledBeforeTheFirstTick();
    void panelHasARaisedBevelInsideALoweredOne();
    void destroyingTheWindowReleasesTheSerialPort();
};

void TFormMainLayoutTest::controlsStandAtTheirDesignedPlaces_data() {
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");

    const QString window = QStringLiteral("FormMain");
    const QString panel = QStringLiteral("Panel1");
    const QString group = QStringLiteral("GroupBox2");
    struct Row {
        const char* name;
        QString parent;
        QRect geometry;
        QString caption;
    };
    const Row rows[] = {
        {"Label1", window, {16, 2, 46, 13}, "COM-Port"},
        {"CbComPort", window, {16, 16, 65, 21}, "8"},
        {"Label6", window, {88, 2, 51, 13}, "Baud Rate"},
        {"CbBaudRate", window, {88, 16, 97, 21}, "115200"},
        {"Label7",
         window,
         {192, 18, 220, 13},
         "1 Startbit, 8 Datenbits, kein Pararity, 1 Stoppbit"},
        {"Label5", window, {16, 42, 67, 13}, "Rechnername"},
        {"EdRechnername", window, {16, 56, 161, 21}, "testhost"},
        {"Label4", window, {184, 42, 51, 13}, "IP-Adresse"},
        {"CbIP", window, {184, 56, 113, 21}, "192.0.2.10"},
        {"EdIpAdrAUS", window, {184, 64, 89, 21}, ""},
        {"Label2", window, {304, 42, 53, 13}, "Service-Nr."},
        {"EdPortNr", window, {304, 56, 41, 21}, "29017"},
        {"Label3", window, {16, 78, 57, 13}, "htdocs-Pfad"},
        {"EdHtdocsPfad", window, {16, 91, 417, 21}, "/opt/quorvane/"},
        {"BtnVzAuswahl", window, {432, 89, 25, 25}, ""},
        {"Panel1", window, {8, 120, 449, 65}, ""},
        {"GroupBox2", window, {8, 192, 449, 329}, " Server "},
        {"EdURL", panel, {8, 9, 425, 21}, ""},
        {"BtnStartBrowser", panel, {16, 36, 193, 23}, "URL im Browser öffnen"},
        {"BtnCopyUrl", panel, {224, 36, 193, 23}, "URL kopieren"},
        {"BtnStartServer", group, {8, 24, 57, 25}, "Start"},
        {"BtnStop", group, {72, 24, 49, 25}, "Stop"},
        {"Button2", group, {312, 24, 129, 25}, "Anzeige Löschen"},
        {"ListBox1", group, {8, 56, 433, 265}, ""},
    };
    for (const Row& row : rows) {
        QTest::newRow(row.name) << row.parent << row.geometry << row.caption;
    }
}

QString CaptionOf(QWidget* control) {
    if (auto* label = qobject_cast<QLabel*>(control)) {
        return label->text();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        return edit->text();
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        return combo->currentText();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return button->text();
    }
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
        return group->title();
    }
    return {};
}

void TFormMainLayoutTest::controlsStandAtTheirDesignedPlaces() {
    QFETCH(QString, parentName);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    WindowFixture fixture;
    auto* control = fixture.Find<QWidget>(QTest::currentDataTag());
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget()->objectName(), parentName);
    // A label grows to fit its caption in the platform's font; it keeps its place.
    if (qobject_cast<QLabel*>(control) != nullptr) {
        QCOMPARE(control->pos(), geometry.topLeft());
        QCOMPARE(control->height(), geometry.height());
        QVERIFY(control->width() >= geometry.width());
        QVERIFY(control->width() >= control->sizeHint().width());
        geometry = control->geometry();
    }
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(CaptionOf(control), caption);
    // Resizing the window moves nothing.
    fixture.Window->resize(900, 900);
    QCOMPARE(control->geometry(), geometry);
}

void TFormMainLayoutTest::windowHasItsCaptionAndSize() {
    WindowFixture fixture;
    QCOMPARE(fixture.Window->windowTitle(), QStringLiteral(" Quorvane - COM to Network"));
    QCOMPARE(fixture.Window->pos(), QPoint(487, 183));
    QVERIFY(fixture.Window->width() >= 457 + 4);
    QVERIFY(fixture.Window->height() >= 521 + 4);
    QVERIFY(fixture.Find<QWidget>("EdIpAdrAUS")->isHidden());
    QVERIFY(fixture.Edit("EdRechnername")->isReadOnly());
    QVERIFY(fixture.Edit("EdHtdocsPfad")->isReadOnly());
    QVERIFY(fixture.Edit("EdURL")->isReadOnly());
    QVERIFY(!fixture.Edit("EdPortNr")->isReadOnly());
    auto* folderButton = fixture.Find<QToolButton>("BtnVzAuswahl");
    QVERIFY(folderButton->autoRaise());
    QCOMPARE(folderButton->focusPolicy(), Qt::NoFocus);
    QVERIFY(!folderButton->icon().isNull());
    // The bold blue group box font does not reach the list and the buttons.
    QVERIFY(fixture.Find<QGroupBox>("GroupBox2")->font().bold());
    QVERIFY(!fixture.Find<QListView>("ListBox1")->font().bold());
    QVERIFY(!fixture.Button("BtnStartServer")->font().bold());
    QVERIFY(fixture.Edit("EdURL")->font().bold());
    QCOMPARE(fixture.Find<QListView>("ListBox1")->horizontalScrollBarPolicy(),
             Qt::ScrollBarAlwaysOff);
}

void TFormMainLayoutTest::tabOrderFollowsTheDesign() {
    WindowFixture fixture;
    const char* chain[] = {
        "BtnStartServer", "BtnStop",    "Button2",         "ListBox1",  "CbComPort",
        "EdPortNr",       "EdIpAdrAUS", "EdRechnername",   "CbIP",      "EdHtdocsPfad",
        "CbBaudRate",     "EdURL",      "BtnStartBrowser", "BtnCopyUrl"};
    for (std::size_t index = 1; index < std::size(chain); ++index) {
        QWidget* previous = fixture.Find<QWidget>(chain[index - 1]);
        QWidget* next = previous->nextInFocusChain();
        // Tabbing skips what takes no focus (labels, frames, the window) and the parts of a
        // control (a combo box's line edit, a list's viewport and scroll bars).
        while (next != nullptr && (next->objectName().isEmpty() || previous->isAncestorOf(next) ||
                                   !(next->focusPolicy() & Qt::TabFocus))) {
            next = next->nextInFocusChain();
        }
        QVERIFY2(next != nullptr, chain[index - 1]);
        QCOMPARE(next->objectName(), QString::fromLatin1(chain[index]));
    }
}

void TFormMainLayoutTest::creationFillsTheFields() {
    WindowFixture fixture;
    QCOMPARE(fixture.Window->HtdocsPfad(), std::string("/opt/quorvane/"));
    QComboBox* ports = fixture.Combo("CbComPort");
    QCOMPARE(ports->count(), 40);
    QCOMPARE(ports->itemText(0), QStringLiteral("1"));
    QCOMPARE(ports->itemText(39), QStringLiteral("40"));
    QCOMPARE(ports->currentIndex(), 7);
    QComboBox* rates = fixture.Combo("CbBaudRate");
    QCOMPARE(rates->count(), 15);
    QCOMPARE(rates->itemText(0), QStringLiteral("110"));
    QCOMPARE(rates->itemText(14), QStringLiteral("921600"));
    QCOMPARE(rates->currentIndex(), 11);
    const TTrainingValues values = fixture.Window->TrainingValues();
    QCOMPARE(values.FStrecke.Raw, 0);
    QCOMPARE(values.FEnergie.Raw, 0);
    QVERIFY(values.FTrainingStart != TMonotonicMoment{});
    QVERIFY(fixture.LogTexts().empty());
}

void TFormMainLayoutTest::hostAddressesComeInResolverOrderThenLocalhost() {
    WindowFixture fixture(std::make_shared<FakeHostLookup>(
        "werkstatt", true, std::vector<std::string>{"192.168.1.20", "10.0.0.7"}));
    QComboBox* addresses = fixture.Combo("CbIP");
    QCOMPARE(addresses->count(), 3);
    QCOMPARE(addresses->itemText(0), QStringLiteral("192.168.1.20"));
    QCOMPARE(addresses->itemText(1), QStringLiteral("10.0.0.7"));
    QCOMPARE(addresses->itemText(2), QStringLiteral("localhost"));
    QCOMPARE(addresses->currentIndex(), 0);
    QCOMPARE(fixture.Edit("EdRechnername")->text(), QStringLiteral("werkstatt"));
}

void TFormMainLayoutTest::unresolvableHostGivesLocalhostAndANormalLogLine() {
    WindowFixture fixture(
        std::make_shared<FakeHostLookup>("nirgendwo", false, std::vector<std::string>{}));
    QComboBox* addresses = fixture.Combo("CbIP");
    QCOMPARE(addresses->count(), 1);
    QCOMPARE(addresses->currentText(), QStringLiteral("localhost"));
    QCOMPARE(fixture.LogTexts(), std::vector<std::string>{"Fehler beim Lesen der Rechner IP."});
    QCOMPARE(fixture.Window->EventLog().Lines().front().Severity, 0);
}

void TFormMainLayoutTest::hostWithoutAddressesLogsNothing() {
    WindowFixture fixture(
        std::make_shared<FakeHostLookup>("leer", true, std::vector<std::string>{}));
    QCOMPARE(fixture.Combo("CbIP")->count(), 1);
    QCOMPARE(fixture.Combo("CbIP")->currentText(), QStringLiteral("localhost"));
    QVERIFY(fixture.LogTexts().empty());
}

void TFormMainLayoutTest::serialChoicesAcceptTypedValues() {
    WindowFixture fixture;
    for (const char* name : {"CbComPort", "CbBaudRate"}) {
        QComboBox* combo = fixture.Combo(name);
        combo->setFocus();
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), QStringLiteral("77"));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QCOMPARE(combo->currentText(), QStringLiteral("77"));
    }
    QCOMPARE(fixture.Combo("CbComPort")->count(), 40);
    QCOMPARE(fixture.Combo("CbBaudRate")->count(), 15);
    QVERIFY(!fixture.Window->Serial()->IsOpen());
}

void TFormMainLayoutTest::bothServerButtonsAreEnabledBeforeTheFirstTick() {
    WindowFixture fixture;
    QVERIFY(fixture.Button("BtnStartServer")->isEnabled());
    QVERIFY(fixture.Button("BtnStop")->isEnabled());
    QVERIFY(fixture.Edit("EdURL")->text().isEmpty());
}

void TFormMainLayoutTest::panelHasARaisedBevelInsideALoweredOne() {
    WindowFixture fixture;
    QWidget* panel = fixture.Find<QWidget>("Panel1");
    const QImage image = panel->grab().toImage();
    const QColor light = panel->palette().color(QPalette::Light);
    const QColor shadow = panel->palette().color(QPalette::Dark);
    QVERIFY(light != shadow);
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    const int midX = image.width() / 2;
    const int midY = image.height() / 2;
    const struct {
        QPoint Pixel;
        QColor Colour;
    } edges[] = {
        // The outer bevel, lowered: shadow at the top and left, light at the bottom and right.
        {{midX, 0}, shadow},
        {{0, midY}, shadow},
        {{midX, bottom}, light},
        {{right, midY}, light},
        // The inner bevel, raised: the other way round.
        {{midX, 1}, light},
        {{1, midY}, light},
        {{midX, bottom - 1}, shadow},
        {{right - 1, midY}, shadow},
    };
    for (const auto& edge : edges) {
        QCOMPARE(image.pixelColor(edge.Pixel).name(), edge.Colour.name());
    }
}

void TFormMainLayoutTest::destroyingTheWindowReleasesTheSerialPort() {
    const int before = TBlockSerial::LiveCount();
    {
        WindowFixture fixture;
        QCOMPARE(TBlockSerial::LiveCount(), before + 1);
        QVERIFY(fixture.Window->Serial() != nullptr);
    }
    QCOMPARE(TBlockSerial::LiveCount(), before);
}

QTEST_MAIN(TFormMainLayoutTest)
#include "TFormMainLayoutTest.moc"
