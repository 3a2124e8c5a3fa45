// The URL buttons and the folder chooser.
#include "WindowFixture.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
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
    void browserThatCannotBeOpenedIsLogged();
    void browserReportAfterTheWindowIsGoneIsDropped();
};

namespace {

// A folder that stands first on PATH for the length of a test, with a fake xdg-open in it that
// ends with the code written into the file "code" (0 unless one is), after the file "release"
// exists (or the folder is gone). It never opens anything. The real PATH is not searched at all, so
// no browser can start.
class FakeXdgOpen {
public:
    FakeXdgOpen() : FOldPath(qgetenv("PATH")) {
        QFile script(FFolder.filePath(QStringLiteral("bin/xdg-open")));
        QDir(FFolder.path()).mkpath(QStringLiteral("bin"));
        script.open(QIODevice::WriteOnly);
        // The script finds its tools on the system's own PATH, not on the one it was found on.
        script.write("#!/bin/sh\n"
                     "PATH=/usr/bin:/bin\n"
                     "folder='" +
                     FFolder.path().toLocal8Bit() +
                     "'\n"
                     "echo $$ > \"$folder/pid\"\n"
                     "while [ -d \"$folder\" ] && [ ! -e \"$folder/release\" ]; do\n"
                     "  sleep 0.01\n"
                     "done\n"
                     "exit $(cat \"$folder/code\" 2>/dev/null || echo 0)\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        qputenv("PATH", FFolder.filePath(QStringLiteral("bin")).toLocal8Bit());
    }
    ~FakeXdgOpen() {
        Release();
        qputenv("PATH", FOldPath);
    }
    FakeXdgOpen(const FakeXdgOpen&) = delete;
    FakeXdgOpen& operator=(const FakeXdgOpen&) = delete;

    void EndWith(int code) const { Write(QStringLiteral("code"), QByteArray::number(code)); }
    void Release() const { Write(QStringLiteral("release"), "\n"); }
    void Remove() const { QFile::remove(FFolder.filePath(QStringLiteral("bin/xdg-open"))); }
    // Whether the fake that ran last has ended and been reaped: a zombie keeps its /proc entry.
    bool Gone() const {
        QFile pid(FFolder.filePath(QStringLiteral("pid")));
        if (!pid.open(QIODevice::ReadOnly)) {
            return false;
        }
        return !QFile::exists(QStringLiteral("/proc/") +
                              QString::fromLatin1(pid.readAll().trimmed()));
    }

private:
    void Write(const QString& name, const QByteArray& content) const {
        QFile file(FFolder.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
    }

    QTemporaryDir FFolder;
    QByteArray FOldPath;
};

std::vector<std::string> BrowserLines(const WindowFixture& fixture, int& severity) {
    fixture.Window->ApplyHandedOverLogEntries();
    std::vector<std::string> lines;
    for (const std::string& text : fixture.ShownLogTexts()) {
        if (text.rfind("Browser", 0) == 0) {
            lines.push_back(text);
        }
    }
    for (const TLogLine& line : fixture.Window->EventLog().Lines()) {
        if (line.Text.find("  Browser") != std::string::npos) {
            severity = line.Severity;
        }
    }
    return lines;
}

} // namespace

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

// xdg-open that cannot be found, or that ends with a failure, gives a red line; one that
// succeeds gives none. The click returns while xdg-open still runs.
void TFormMainActionsTest::browserThatCannotBeOpenedIsLogged() {
    FakeXdgOpen xdgOpen;
    WindowFixture fixture;
    fixture.OpenForReal = true;
    fixture.SelectLocalhost();
    fixture.Button("BtnStartServer")->click();
    QVERIFY(fixture.Window->TcpServer().Active());
    auto* open = fixture.Button("BtnStartBrowser");
    int severity = -1;

    open->click();
    QVERIFY(!xdgOpen.Gone());
    xdgOpen.Release();
    QTRY_VERIFY(xdgOpen.Gone());

    xdgOpen.EndWith(4);
    open->click();
    QTRY_COMPARE(BrowserLines(fixture, severity),
                 std::vector<std::string>{
                     "Browser konnte nicht geöffnet werden: xdg-open endete mit Code 4"});
    QCOMPARE(severity, 255);

    xdgOpen.Remove();
    open->click();
    // At once: nothing was started.
    QCOMPARE(BrowserLines(fixture, severity).back(),
             std::string("Browser konnte nicht geöffnet werden: xdg-open nicht gefunden"));
    QCOMPARE(BrowserLines(fixture, severity).size(), std::size_t{2});
    QCOMPARE(severity, 255);
}

// xdg-open may run as long as the browser it started; when it fails after the window is gone,
// its report goes nowhere.
void TFormMainActionsTest::browserReportAfterTheWindowIsGoneIsDropped() {
    FakeXdgOpen xdgOpen;
    xdgOpen.EndWith(4);
    {
        WindowFixture fixture;
        fixture.OpenForReal = true;
        fixture.SelectLocalhost();
        fixture.Button("BtnStartServer")->click();
        fixture.Button("BtnStartBrowser")->click();
    }
    xdgOpen.Release();
    QTRY_VERIFY(xdgOpen.Gone());
}

QTEST_MAIN(TFormMainActionsTest)
#include "TFormMainActionsTest.moc"
