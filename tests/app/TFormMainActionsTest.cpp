// The URL buttons and the folder chooser.
#include "WindowFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QToolButton>

class TFormMainActionsTest : public QObject {
    Q_OBJECT

private slots:
    void urlButtonsShowTheNoticeFirstWhileStopped_data();
    void urlButtonsShowTheNoticeFirstWhileStopped();
    void clipboardHoldsExactlyTheUrl();
    void folderChooserSetsOrKeepsTheDocumentRoot_data();
    void folderChooserSetsOrKeepsTheDocumentRoot();
};

void TFormMainActionsTest::urlButtonsShowTheNoticeFirstWhileStopped_data() {
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<bool>("started");
    QTest::newRow("open, stopped") << "BtnStartBrowser" << false;
    QTest::newRow("open, started") << "BtnStartBrowser" << true;
    QTest::newRow("copy, stopped") << "BtnCopyUrl" << false;
    QTest::newRow("copy, started") << "BtnCopyUrl" << true;
}

void TFormMainActionsTest::urlButtonsShowTheNoticeFirstWhileStopped() {
    QFETCH(QString, buttonName);
    QFETCH(bool, started);
    WindowFixture fixture;
    fixture.SelectLocalhost(QStringLiteral("29017"));
    QTRY_VERIFY(!fixture.Edit("EdURL")->text().isEmpty());
    if (started) {
        fixture.Edit("EdPortNr")->clear();
        fixture.Button("BtnStartServer")->click();
        QVERIFY(fixture.Window->TcpServer().Active());
        QTRY_COMPARE(fixture.Edit("EdURL")->text(),
                     QStringLiteral("http://localhost:/Crosstrainer/index.html"));
    }
    const QString url = fixture.Edit("EdURL")->text();
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
    // What had happened when the notice was shown: nothing yet.
    std::size_t openedAtNotice = 99;
    QString clipboardAtNotice;
    fixture.Dialogs->OnNotice = [&] {
        openedAtNotice = fixture.Opened.size();
        clipboardAtNotice = QGuiApplication::clipboard()->text();
    };

    fixture.Button(buttonName.toLatin1().constData())->click();

    const bool opening = buttonName == QStringLiteral("BtnStartBrowser");
    QCOMPARE(fixture.Dialogs->Events.size(), started ? 0 : 1);
    if (!started) {
        QCOMPARE(openedAtNotice, std::size_t{0});
        QCOMPARE(clipboardAtNotice, QStringLiteral("vorher"));
    }
    if (opening) {
        QCOMPARE(fixture.Opened, std::vector<std::string>{url.toStdString()});
    } else {
        QVERIFY(fixture.Opened.empty());
        QCOMPARE(QGuiApplication::clipboard()->text(), url);
    }
}

void TFormMainActionsTest::clipboardHoldsExactlyTheUrl() {
    WindowFixture fixture;
    fixture.Edit("EdPortNr")->setText(QStringLiteral("80 ; 'x' \"y\""));
    QTRY_COMPARE(fixture.Edit("EdURL")->text(),
                 QStringLiteral("http://192.0.2.10:80 ; 'x' \"y\"/Crosstrainer/index.html"));
    fixture.Button("BtnCopyUrl")->click();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(data->formats(), QStringList{QStringLiteral("text/plain")});
    QCOMPARE(data->text(), fixture.Edit("EdURL")->text());
}

void TFormMainActionsTest::folderChooserSetsOrKeepsTheDocumentRoot_data() {
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("documentRoot");
    QTest::newRow("folder") << true << "/srv/kurs"
                            << "/srv/kurs";
    QTest::newRow("root folder") << true << "/"
                                 << "/";
    QTest::newRow("cancelled") << false << QString() << "/opt/quorvane/";
}

void TFormMainActionsTest::folderChooserSetsOrKeepsTheDocumentRoot() {
    QFETCH(bool, confirmed);
    QFETCH(QString, answer);
    QFETCH(QString, documentRoot);
    WindowFixture fixture;
    if (confirmed) {
        fixture.Dialogs->FolderAnswer = answer;
    }
    fixture.Find<QToolButton>("BtnVzAuswahl")->click();
    QCOMPARE(fixture.Dialogs->Events, QStringList{QStringLiteral("folder")});
    QCOMPARE(QString::fromStdString(fixture.Window->HtdocsPfad()), documentRoot);
    QCOMPARE(fixture.Edit("EdHtdocsPfad")->text(), documentRoot);
}

QTEST_MAIN(TFormMainActionsTest)
#include "TFormMainActionsTest.moc"
