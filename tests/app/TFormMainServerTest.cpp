// Starting and stopping the server from the window, and what the event log shows of it.
#include "LoopbackConnection.h"
#include "WindowFixture.h"

#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A listening socket of the test's own on a system-chosen loopback port.
struct OccupiedPort {
    OccupiedPort() {
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(FSocket, 1);
        socklen_t length = sizeof address;
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length);
        Port = ntohs(address.sin_port);
    }
    ~OccupiedPort() { ::close(FSocket); }
    int FSocket;
    std::uint16_t Port = 0;
};

} // namespace

class TFormMainServerTest : public QObject {
    Q_OBJECT

private slots:
    void startServesOnLoopbackAndStopLogs();
    void workerEntriesReachTheLogOnTheirOwn();
    void startWhileRunningRestarts();
    void badPortTextShowsTheErrorAndLeavesTheServerStopped_data();
    void badPortTextShowsTheErrorAndLeavesTheServerStopped();
    void refusedBindIsLoggedInRed();
    void startSetsTheProgramFolderAgain();
    void closingTheWindowStopsTheServer();
    void closingTheWindowWhileServingNeitherCrashesNorHangs();
};

void TFormMainServerTest::startServesOnLoopbackAndStopLogs() {
    WindowFixture fixture;
    fixture.SelectLocalhost();
    fixture.Button("BtnStartServer")->click();
    const TTcpServer& server = fixture.Window->TcpServer();
    QVERIFY(server.Active());
    QVERIFY(server.BoundPort() != 0);
    QCOMPARE(fixture.LogTexts(), std::vector<std::string>{"Server gestartet"});

    {
        LoopbackConnection client(server.BoundPort());
        QVERIFY(client.Connected());
        client.Send("GET /fehlt.txt HTTP/1.1\r\nHost: x\r\n\r\n");
        QCOMPARE(client.ReadAll(), std::string());
    }
    QTRY_VERIFY(Contains(fixture.LogTexts(), "Datei nicht gefunden: /fehlt.txt"));
    const auto& lines = fixture.Window->EventLog().Lines();
    QCOMPARE(lines.back().Severity, 255);
    QVERIFY(Contains(fixture.LogTexts(), "Pfad: /fehlt.txt"));

    fixture.Button("BtnStop")->click();
    QVERIFY(!server.Active());
    QCOMPARE(fixture.LogTexts().back(), std::string("Server angehalten"));
}

void TFormMainServerTest::workerEntriesReachTheLogOnTheirOwn() {
    WindowFixture fixture;
    fixture.SelectLocalhost();
    fixture.Button("BtnStartServer")->click();
    std::vector<std::string> expected{"Server gestartet"};
    for (int request = 0; request < 4; ++request) {
        const std::string path = "/fehlt" + std::to_string(request) + ".txt";
        LoopbackConnection client(fixture.Window->TcpServer().BoundPort());
        client.Send("GET " + path + " HTTP/1.1\r\n\r\n");
        QCOMPARE(client.ReadAll(), std::string());
        expected.push_back("Pfad: " + path);
        expected.push_back("Datei nicht gefunden: " + path);
    }
    // Only the event loop runs here: the entries handed over by the workers are applied by the
    // window itself, all of them and in order.
    QTRY_COMPARE(fixture.ShownLogTexts(), expected);
}

void TFormMainServerTest::startWhileRunningRestarts() {
    WindowFixture fixture;
    fixture.SelectLocalhost();
    fixture.Button("BtnStartServer")->click();
    fixture.Button("BtnStartServer")->click();
    QVERIFY(fixture.Window->TcpServer().Active());
    QCOMPARE(fixture.LogTexts(), (std::vector<std::string>{"Server gestartet", "Server angehalten",
                                                           "Server gestartet"}));
    LoopbackConnection client(fixture.Window->TcpServer().BoundPort());
    QVERIFY(client.Connected());
}

void TFormMainServerTest::badPortTextShowsTheErrorAndLeavesTheServerStopped_data() {
    QTest::addColumn<QString>("portText");
    QTest::addColumn<QString>("message");
    QTest::newRow("letters") << "abc"
                             << "'abc' is not a valid integer value.";
    QTest::newRow("digits and letters") << "12x"
                                        << "'12x' is not a valid integer value.";
    QTest::newRow("too large") << "70000"
                               << "'70000' is not a valid port number.";
    QTest::newRow("negative") << "-1"
                              << "'-1' is not a valid port number.";
}

void TFormMainServerTest::badPortTextShowsTheErrorAndLeavesTheServerStopped() {
    QFETCH(QString, portText);
    QFETCH(QString, message);
    WindowFixture fixture;
    fixture.SelectLocalhost(portText);
    fixture.Button("BtnStartServer")->click();
    QCOMPARE(fixture.Dialogs->Events, QStringList{QStringLiteral("error: ") + message});
    QVERIFY(!fixture.Window->TcpServer().Active());
    QVERIFY(!Contains(fixture.LogTexts(), "Server gestartet"));
    // The program goes on: a good port starts the server.
    fixture.Edit("EdPortNr")->clear();
    fixture.Button("BtnStartServer")->click();
    QVERIFY(fixture.Window->TcpServer().Active());
}

void TFormMainServerTest::refusedBindIsLoggedInRed() {
    OccupiedPort occupied;
    WindowFixture fixture;
    fixture.SelectLocalhost(QString::number(occupied.Port));
    fixture.Button("BtnStartServer")->click();
    QVERIFY(!fixture.Window->TcpServer().Active());
    QVERIFY(fixture.Dialogs->Events.isEmpty());
    const TLogLine& line = fixture.Window->EventLog().Lines().back();
    QCOMPARE(line.Severity, 255);
    QVERIFY2(line.Text.find("  Server konnte nicht gestartet werden: ") != std::string::npos,
             line.Text.c_str());
    QVERIFY(!Contains(fixture.LogTexts(), "Server gestartet"));
}

void TFormMainServerTest::startSetsTheProgramFolderAgain() {
    WindowFixture fixture;
    fixture.Dialogs->FolderAnswer = QStringLiteral("/srv/anderswo");
    fixture.Find<QToolButton>("BtnVzAuswahl")->click();
    QCOMPARE(fixture.Window->HtdocsPfad(), std::string("/srv/anderswo"));
    fixture.SelectLocalhost();
    fixture.Button("BtnStartServer")->click();
    QCOMPARE(fixture.Window->HtdocsPfad(), std::string("/opt/quorvane/"));
    QCOMPARE(fixture.Edit("EdHtdocsPfad")->text(), QStringLiteral("/opt/quorvane/"));
    // A folder chosen while the server runs stays until the next start.
    fixture.Find<QToolButton>("BtnVzAuswahl")->click();
    QCOMPARE(fixture.Window->HtdocsPfad(), std::string("/srv/anderswo"));
}

void TFormMainServerTest::closingTheWindowStopsTheServer() {
    for (bool start : {false, true}) {
        WindowFixture fixture;
        if (start) {
            fixture.SelectLocalhost();
            fixture.Button("BtnStartServer")->click();
        }
        fixture.Window->show();
        QVERIFY(fixture.Window->close());
        QVERIFY(!fixture.Window->TcpServer().Active());
        QCOMPARE(fixture.LogTexts().back(), std::string("Server angehalten"));
    }
}

void TFormMainServerTest::closingTheWindowWhileServingNeitherCrashesNorHangs() {
    auto fixture = std::make_unique<WindowFixture>();
    fixture->SelectLocalhost();
    fixture->Button("BtnStartServer")->click();
    const std::uint16_t port = fixture->Window->TcpServer().BoundPort();
    // One connection in the middle of its request head, one that has asked for training data.
    LoopbackConnection idle(port);
    idle.Send("GET /Crosstrainer/index.html HTTP/1.1\r\n");
    LoopbackConnection reader(port);
    reader.Send("GET /daten.mc HTTP/1.1\r\n\r\n");
    QVERIFY(reader.ReadAll().rfind("Trainingzeit;", 0) == 0);
    fixture->Window->close();
    fixture.reset();
    // The server is gone and the half-read connection has been ended.
    QCOMPARE(idle.ReadAll(), std::string());
    LoopbackConnection late(port);
    QVERIFY(!late.Connected());
}

QTEST_MAIN(TFormMainServerTest)
#include "TFormMainServerTest.moc"
