// The event log line after "Server gestartet" that names where the server really listens when
// the service URL cannot show it: a port the system chose, or every address of the machine.
#include "LastLogLine.h"
#include "LoopbackConnection.h"
#include "WindowFixture.h"
#include "app/core/TListeningText.h"

#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Holds a port for the test without listening on it: the server, which binds with SO_REUSEADDR
// too, can still take it, and the system hands it to nobody else meanwhile.
class TReservedPort {
public:
    // Port is filled here once. The address starts zeroed, so sin_port is 0 and bind() lets the
    // system pick a free port, which getsockname() then reads back.
    TReservedPort() {
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Set before bind(), because the option counts at the moment the port is taken.
        const int on = 1;
        ::setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The wildcard address holds the port on every IPv4 address of the machine, so it suits
        // both the localhost test and the one that listens on 0.0.0.0.
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        ::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length);
        // The port arrives in network byte order. Port 40351 is 0x9D9F; without ntohs() a
        // little-endian machine would read 0x9F9D, which is 40861.
        Port = ntohs(address.sin_port);
    }
    ~TReservedPort() { ::close(FSocket); }
    // A copy would close the same descriptor a second time, so there is none.
    TReservedPort(const TReservedPort&) = delete;
    TReservedPort& operator=(const TReservedPort&) = delete;

    std::uint16_t Port = 0;

private:
    int FSocket = -1;
};

// Types over the address as a user would, through key events. The first key replaces the selected
// text; without the selection the new text would be added to the old.
void TypeAddress(const WindowFixture& fixture, const QString& text) {
    QLineEdit* addressText = fixture.Combo("CbIP")->lineEdit();
    addressText->selectAll();
    QTest::keyClicks(addressText, text);
}

} // namespace

class TListeningLineTest : public QObject {
    Q_OBJECT

private slots:
    void lineNamesWhatTheUrlCannotShow_data();
    void lineNamesWhatTheUrlCannotShow();
    void portChosenBySystemIsLogged();
    void typedAddressListensOnEveryAddress();
    void portShownInTheUrlLogsNothingMore();
};

void TListeningLineTest::lineNamesWhatTheUrlCannotShow_data() {
    QTest::addColumn<bool>("allAddresses");
    QTest::addColumn<QString>("portText");
    // An int, as the plain literals in the rows are. The test narrows it to 16 bits, and no row
    // exceeds 65535.
    QTest::addColumn<int>("boundPort");
    QTest::addColumn<QString>("line");
    // The widest port each case can show.
    QTest::newRow("empty port text") << false << "" << 65535 << "Port 65535 vom System gewählt";
    // Text that reads as zero asks for a chosen port just as empty text does, with a sign and a
    // second zero too.
    QTest::newRow("port text 0") << false << "0" << 40351 << "Port 40351 vom System gewählt";
    QTest::newRow("port text +00") << false << "+00" << 40351 << "Port 40351 vom System gewählt";
    // Both facts share one line, with the addresses named first.
    QTest::newRow("every address, port chosen")
        << true << "" << 65535 << "Alle Adressen, Port 65535 vom System gewählt";
    QTest::newRow("every address")
        << true << "29017" << 65535 << "Erreichbar auf allen Adressen, Port 65535";
    // The URL would show "http" and not the number, so the line gives 80.
    QTest::newRow("service name") << false << "http" << 80 << "Erreichbar auf Port 80";
    QTest::newRow("leading zero") << false << "029017" << 29017 << "Erreichbar auf Port 29017";
    // Text and bound port agree digit for digit and one address is served, so the expected text is
    // empty: nothing to log.
    QTest::newRow("the URL shows it") << false << "29017" << 29017 << "";
}

// The text, and that all of it can be read at the list's width, last in a full log.
void TListeningLineTest::lineNamesWhatTheUrlCannotShow() {
    QFETCH(bool, allAddresses);
    QFETCH(QString, portText);
    QFETCH(int, boundPort);
    QFETCH(QString, line);
    const std::string text =
        ListeningText(allAddresses, portText.toStdString(), static_cast<std::uint16_t>(boundPort));
    QCOMPARE(QString::fromStdString(text), line);
    if (text.empty()) {
        return;
    }

    const TLastLogLine last = ShowLastInAFullLog(text, 0);
    QVERIFY(last.Exposed);
    QVERIFY(last.RowInView);
    // The row may carry something ahead of the text, so only its end is compared. The width below
    // is taken from the whole row.
    QVERIFY(last.Shown.endsWith(line));
    const int needed = last.Needed(last.Shown);
    QVERIFY2(needed <= last.Room, qPrintable(QStringLiteral("%1 px needed, %2 px visible: %3")
                                                 .arg(needed)
                                                 .arg(last.Room)
                                                 .arg(last.Shown)));
}

void TListeningLineTest::portChosenBySystemIsLogged() {
    // A new window for each port text, so that the log starts empty and the earlier server is
    // gone.
    for (const QString& portText : {QString(), QStringLiteral("0")}) {
        WindowFixture fixture;
        fixture.SelectLocalhost(portText);
        fixture.Button("BtnStartServer")->click();
        const TTcpServer& server = fixture.Window->TcpServer();
        QVERIFY(server.Active());
        const std::uint16_t port = server.BoundPort();
        QVERIFY(port != 0);
        // The outer parentheses keep the commas between the braces from splitting the macro's
        // arguments.
        QCOMPARE(fixture.LogTexts(),
                 (std::vector<std::string>{"Server gestartet", "Port " + std::to_string(port) +
                                                                   " vom System gewählt"}));
        QCOMPARE(fixture.Window->EventLog().Lines().back().Severity, 0);
        // The URL keeps the port text; the port the line names is the one that answers.
        QTRY_COMPARE(fixture.Edit("EdURL")->text(),
                     QStringLiteral("http://localhost:%1/Crosstrainer/index.html").arg(portText));
        LoopbackConnection client(port);
        QVERIFY(client.Connected());
    }
}

void TListeningLineTest::typedAddressListensOnEveryAddress() {
    // Declared before the window, so it is destroyed after it and the port stays held until the
    // server is gone.
    const TReservedPort reserved;
    const QString port = QString::number(reserved.Port);
    WindowFixture fixture;
    TypeAddress(fixture, QStringLiteral("localhost"));
    fixture.Edit("EdPortNr")->setText(port);
    fixture.Button("BtnStartServer")->click();
    const TTcpServer& server = fixture.Window->TcpServer();
    QVERIFY(server.Active());
    QCOMPARE(server.BoundAddress(), std::string("0.0.0.0"));
    QCOMPARE(fixture.LogTexts(),
             (std::vector<std::string>{"Server gestartet", "Erreichbar auf allen Adressen, Port " +
                                                               port.toStdString()}));
    QTRY_COMPARE(fixture.Edit("EdURL")->text(),
                 QStringLiteral("http://:%1/Crosstrainer/index.html").arg(port));
    LoopbackConnection client(reserved.Port);
    QVERIFY(client.Connected());
}

void TListeningLineTest::portShownInTheUrlLogsNothingMore() {
    const TReservedPort reserved;
    WindowFixture fixture;
    fixture.SelectLocalhost(QString::number(reserved.Port));
    fixture.Button("BtnStartServer")->click();
    QVERIFY(fixture.Window->TcpServer().Active());
    // Shows that the wanted port was really taken, so the missing second line is due to the URL
    // already telling it.
    QCOMPARE(fixture.Window->TcpServer().BoundPort(), reserved.Port);
    QCOMPARE(fixture.LogTexts(), std::vector<std::string>{"Server gestartet"});
}

QTEST_MAIN(TListeningLineTest)
#include "TListeningLineTest.moc"
