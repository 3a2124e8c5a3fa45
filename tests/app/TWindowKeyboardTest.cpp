// The keyboard in the window: where the focus is when it opens, and Enter on a push button.
#include "WindowFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

// The window shown and active, so that keys and focus reach it as they reach a person's.
void ShowActive(const WindowFixture& fixture) {
    // QTest's checks return from the function they stand in, so a failure here is recorded and
    // leaves ShowActive only; the calling test goes on with its next line.
    fixture.Window->show();
    QApplication::setActiveWindow(fixture.Window.get());
    QVERIFY(QTest::qWaitForWindowActive(fixture.Window.get()));
}

// Polls until the focus has arrived, as it may need the event loop to run first. A disabled
// control takes no focus, so asking for one ends in a failure after the timeout.
void Focus(QWidget* control) {
    control->setFocus();
    QTRY_VERIFY(control->hasFocus());
}

// Builds the events by hand because QTest::keyClick has no way to mark a key as auto-repeated.
// sendEvent delivers straight to the target and returns after the handlers have run, so the
// effects can be checked at once. The release matters too: a push button clicks on Space only when
// the key comes up.
void Press(QWidget* target, int key, int modifiers, bool autoRepeat) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), autoRepeat);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers), QString(),
                      autoRepeat);
    QApplication::sendEvent(target, &release);
}

} // namespace

// QTest calls each private slot as a test, except that a slot ending in _data fills the table for
// the test of the same name.
class TWindowKeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void startHasTheFocusWhenTheWindowOpens();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void enterStartsAndStopsTheServer();
    void enterInATextFieldDoesNothing();
};

void TWindowKeyboardTest::startHasTheFocusWhenTheWindowOpens() {
    WindowFixture fixture;
    ShowActive(fixture);
    // Nothing has set the focus up to this point, so it is the window's own choice that is
    // checked.
    QTRY_COMPARE(QApplication::focusWidget(), fixture.Button("BtnStartServer"));
    // Tab from the last control comes round to the first again.
    Focus(fixture.Button("BtnCopyUrl"));
    QTest::keyClick(fixture.Button("BtnCopyUrl"), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), fixture.Button("BtnStartServer"));
}

void TWindowKeyboardTest::enterPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<int>("clicks");
    for (const char* button :
         {"BtnStartServer", "BtnStop", "Button2", "BtnStartBrowser", "BtnCopyUrl"}) {
        // Values go in the order of the columns, and their types must match exactly: hence the int
        // casts, while a plain C string is stored as a QString.
        QTest::addRow("%s: Return", button)
            << button << int(Qt::Key_Return) << int(Qt::NoModifier) << false << 1;
    }
    const QString clear = QStringLiteral("Button2");
    QTest::newRow("keypad Enter") << clear << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false
                                  << 1;
    // Both events carry the repeat mark and no click may follow, so holding Return down cannot
    // fire the handler again and again.
    QTest::newRow("held down: a repeat presses no more")
        << clear << int(Qt::Key_Return) << int(Qt::NoModifier) << true << 0;
    QTest::newRow("Ctrl+Return") << clear << int(Qt::Key_Return) << int(Qt::ControlModifier)
                                 << false << 0;
    QTest::newRow("Space as before")
        << clear << int(Qt::Key_Space) << int(Qt::NoModifier) << false << 1;
}

// The buttons' handlers all run here against the fixture's fakes: the server on localhost, a
// recorded browser and notice.
void TWindowKeyboardTest::enterPressesTheFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, autoRepeat);
    QFETCH(int, clicks);
    // A new window for each row, so a server started by one row is not running in the next.
    WindowFixture fixture;
    fixture.SelectLocalhost();
    ShowActive(fixture);
    QPushButton* pressed = fixture.Button(button.toLatin1().constData());
    // Attached before the focus moves, so a click caused by focusing alone would be counted as
    // well.
    QSignalSpy clicked(pressed, &QPushButton::clicked);
    Focus(pressed);
    Press(pressed, key, modifiers, autoRepeat);
    QCOMPARE(clicked.count(), clicks);
}

void TWindowKeyboardTest::enterStartsAndStopsTheServer() {
    WindowFixture fixture;
    fixture.SelectLocalhost();
    ShowActive(fixture);
    Focus(fixture.Button("BtnStartServer"));
    QTest::keyClick(fixture.Button("BtnStartServer"), Qt::Key_Return);
    // Checked without waiting: the server has to be active by the time the key press returns. Only
    // the button's state below is given time.
    QVERIFY(fixture.Window->TcpServer().Active());
    QTRY_VERIFY(fixture.Button("BtnStop")->isEnabled());
    Focus(fixture.Button("BtnStop"));
    QTest::keyClick(fixture.Button("BtnStop"), Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!fixture.Window->TcpServer().Active());
    QCOMPARE(fixture.LogTexts().back(), std::string("Server angehalten"));
}

void TWindowKeyboardTest::enterInATextFieldDoesNothing() {
    WindowFixture fixture;
    fixture.SelectLocalhost();
    ShowActive(fixture);
    // QSignalSpy cannot be copied, so the vector holds pointers. Every push button in the window
    // is watched, as Enter in a field could otherwise set off a default button.
    std::vector<std::unique_ptr<QSignalSpy>> owned;
    for (QPushButton* button : fixture.Window->findChildren<QPushButton*>()) {
        owned.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
    }
    for (const char* field : {"EdPortNr", "EdURL", "EdHtdocsPfad", "EdRechnername"}) {
        Focus(fixture.Edit(field));
        QTest::keyClick(fixture.Edit(field), Qt::Key_Return);
        QTest::keyClick(fixture.Edit(field), Qt::Key_Enter, Qt::KeypadModifier);
    }
    Focus(fixture.Combo("CbIP"));
    // An editable combo box takes the focus itself, but typing goes to its inner line edit, so the
    // key is sent there.
    QTest::keyClick(fixture.Combo("CbIP")->lineEdit(), Qt::Key_Return);
    for (const auto& spy : owned) {
        QCOMPARE(spy->count(), 0);
    }
    // Beyond the clicks, the effects must be absent too: a handler called without a clicked signal
    // would show up here.
    QVERIFY(!fixture.Window->TcpServer().Active());
    QVERIFY(fixture.LogTexts().empty());
    QVERIFY(fixture.Dialogs->Events.isEmpty());
}

QTEST_MAIN(TWindowKeyboardTest)
#include "TWindowKeyboardTest.moc"
