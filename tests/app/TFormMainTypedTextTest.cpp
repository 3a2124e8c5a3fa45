// Text typed into the three combo boxes stays as typed and selects no item; picking an item from
// the list selects it again.
#include "WindowFixture.h"
#include "app/TComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>

namespace {

// The window shown and active, so that keys and focus changes reach it as they reach a person's.
void ShowActive(const WindowFixture& fixture) {
    // A widget has the keyboard focus only in the active window, so the focus checks in the cases
    // depend on this wait.
    fixture.Window->show();
    QApplication::setActiveWindow(fixture.Window.get());
    QVERIFY(QTest::qWaitForWindowActive(fixture.Window.get()));
}

// Replaces the text of the combo box key by key, so that completion and the edit signals run as
// they do for a person, which setText() would not bring about.
void TypeInto(TComboBox* combo, const QString& text) {
    combo->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), text);
}

} // namespace

// The first case ends typing in different ways and expects ItemIndex() to be -1, even where the
// text equals an item. The second expects a pick to bring the index back.
class TFormMainTypedTextTest : public QObject {
    Q_OBJECT

private slots:
    void typedTextStaysAndSelectsNothing_data();
    void typedTextStaysAndSelectsNothing();
    void pickingAnItemSelectsItAgain();
};

void TFormMainTypedTextTest::typedTextStaysAndSelectsNothing_data() {
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("typed");
    // The key that ends the typing: Tab moves the focus on, Return confirms the text in place.
    QTest::addColumn<int>("endKey");
    // CbIP holds "192.0.2.10" (selected) and "localhost".
    QTest::newRow("address: another item exactly") << "CbIP"
                                                   << "localhost" << int(Qt::Key_Tab);
    // An editable Qt combo box by default completes a prefix in place, which would turn "l" into
    // "localhost".
    QTest::newRow("address: prefix of another item") << "CbIP"
                                                     << "l" << int(Qt::Key_Tab);
    // Qt's default completion ignores case, so this text could be taken for the item.
    QTest::newRow("address: another item in capitals") << "CbIP"
                                                       << "LOCALHOST" << int(Qt::Key_Tab);
    // The current index already points at this item, so only ItemIndex() can show that the text
    // was typed.
    QTest::newRow("address: the selected item retyped") << "CbIP"
                                                        << "192.0.2.10" << int(Qt::Key_Return);
    QTest::newRow("address: prefix, Enter") << "CbIP"
                                            << "loc" << int(Qt::Key_Return);
    QTest::newRow("rate: prefix of 110") << "CbBaudRate"
                                         << "1" << int(Qt::Key_Tab);
    QTest::newRow("rate: another item, Enter") << "CbBaudRate"
                                               << "9600" << int(Qt::Key_Return);
    QTest::newRow("port: another item") << "CbComPort"
                                        << "12" << int(Qt::Key_Tab);
    QTest::newRow("port: prefix, Enter") << "CbComPort"
                                         << "3" << int(Qt::Key_Return);
}

void TFormMainTypedTextTest::typedTextStaysAndSelectsNothing() {
    QFETCH(QString, combo);
    QFETCH(QString, typed);
    QFETCH(int, endKey);
    WindowFixture fixture;
    ShowActive(fixture);
    // The URL expected below has no port, and with an empty port the system chooses a free one
    // when the server starts.
    fixture.Edit("EdPortNr")->clear();
    auto* field = fixture.Find<TComboBox>(combo.toLatin1().constData());
    // Qt's own index must stay where it was, while ItemIndex() reports that nothing is selected.
    // The checks below keep the two apart.
    const int indexBefore = field->currentIndex();

    TypeInto(field, typed);
    QTest::keyClick(field->lineEdit(), static_cast<Qt::Key>(endKey));
    // Focus leaves after Enter too.
    fixture.Edit("EdPortNr")->setFocus();
    // The typed text is checked only after the focus has gone, since leaving the field is a moment
    // when a combo box may match it to an item.
    QTRY_VERIFY(!field->hasFocus());

    QCOMPARE(field->lineEdit()->text(), typed);
    QCOMPARE(field->currentIndex(), indexBefore);
    QCOMPARE(field->ItemIndex(), -1);
    // Only the address feeds the host of the URL and the address the server binds to, so the other
    // two boxes are done here.
    if (combo != QStringLiteral("CbIP")) {
        return;
    }
    // No address is selected: the URL has no host, and the server listens on every address.
    QTRY_COMPARE(fixture.Edit("EdURL")->text(), QStringLiteral("http://:/Crosstrainer/index.html"));
    fixture.Button("BtnStartServer")->click();
    QCOMPARE(fixture.Window->TcpServer().BoundAddress(), std::string("0.0.0.0"));
    fixture.Button("BtnStop")->click();
}

void TFormMainTypedTextTest::pickingAnItemSelectsItAgain() {
    WindowFixture fixture;
    ShowActive(fixture);
    auto* addresses = fixture.Find<TComboBox>("CbIP");

    // With the arrow keys.
    TypeInto(addresses, QStringLiteral("meinrechner"));
    // Typing left the current index at 0, so Down moves to index 1, which is "localhost".
    QTest::keyClick(addresses->lineEdit(), Qt::Key_Down);
    QCOMPARE(addresses->ItemIndex(), 1);
    QCOMPARE(addresses->lineEdit()->text(), QStringLiteral("localhost"));
    QTRY_COMPARE(fixture.Edit("EdURL")->text(),
                 QStringLiteral("http://localhost:29017/Crosstrainer/index.html"));

    // With the mouse, the very item that was selected before the typing.
    TypeInto(addresses, QStringLiteral("meinrechner"));
    // The current index is still 1 here, so the pick below does not change it and Qt sends no
    // currentIndexChanged. The selection has to come back all the same.
    QCOMPARE(addresses->ItemIndex(), -1);
    addresses->showPopup();
    QAbstractItemView* list = addresses->view();
    // The list must be on screen before the position of its row can be used for a click.
    QTRY_VERIFY(list->isVisible());
    const QModelIndex item = list->model()->index(1, 0);
    // Item views take mouse events on their viewport, and visualRect() is given in its
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(addresses->ItemIndex(), 1);
    QCOMPARE(addresses->lineEdit()->text(), QStringLiteral("localhost"));
}

QTEST_MAIN(TFormMainTypedTextTest)
#include "TFormMainTypedTextTest.moc"
