// The event log line of a start that the system refused: its wording for each cause, and that
// cause and port or address can be read within the list's width at the window's designed size.
#include "LastLogLine.h"
#include "app/TFailedStartText.h"
#include "http/ESocketOpenError.h"

#include <QTest>
#include <cerrno>
#include <cstring>
#include <netdb.h>

Q_DECLARE_METATYPE(std::error_code)

class TFailedStartLineTest : public QObject {
    Q_OBJECT

private slots:
    void lineNamesTheCauseWithinTheListsWidth_data();
    void lineNamesTheCauseWithinTheListsWidth();
};

void TFailedStartLineTest::lineNamesTheCauseWithinTheListsWidth_data() {
    QTest::addColumn<std::error_code>("cause");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("line");
    // The visible part that matters: cause and port or address.
    QTest::addColumn<QString>("mustShow");
    const auto system = [](int error) { return std::error_code(error, std::generic_category()); };
    const auto resolver = [](int error) { return std::error_code(error, ResolverCategory()); };
    // The widest values each case can show.
    QTest::newRow("port in use") << system(EADDRINUSE) << "255.255.255.255" << 65535
                                 << "Port 65535 belegt: andere Service-Nr. wählen"
                                 << "Port 65535 belegt: andere Service-Nr. wählen";
    QTest::newRow("port below 1024 without the right")
        << system(EACCES) << "localhost" << 1023
        << "Kein Recht für Port 1023: siehe README, Port 80"
        << "Kein Recht für Port 1023: siehe README, Port 80";
    QTest::newRow("port 80 without the right") << system(EACCES) << "192.168.178.20" << 80
                                               << "Kein Recht für Port 80: siehe README, Port 80"
                                               << "Kein Recht für Port 80: siehe README, Port 80";
    QTest::newRow("address not on this machine")
        << system(EADDRNOTAVAIL) << "255.255.255.255" << 29017
        << "IP 255.255.255.255 fehlt hier: andere wählen"
        << "IP 255.255.255.255 fehlt hier: andere wählen";
    QTest::newRow("name unknown") << resolver(EAI_NONAME) << "localhost" << 29017
                                  << "Name localhost unbekannt: IP-Adresse wählen"
                                  << "Name localhost unbekannt: IP-Adresse wählen";
    QTest::newRow("name without an IPv4 address") << resolver(EAI_NODATA) << "localhost" << 29017
                                                  << "Name localhost unbekannt: IP-Adresse wählen"
                                                  << "Name localhost unbekannt: IP-Adresse wählen";
    // Anything else keeps the system's text, which is as long as the system makes it.
    QTest::newRow("refused above 1023: the system's text")
        << system(EACCES) << "localhost" << 8080
        << QStringLiteral("Nicht gestartet: ") + QString::fromLocal8Bit(std::strerror(EACCES))
        << "Nicht gestartet: ";
    QTest::newRow("resolver failed: its text")
        << resolver(EAI_AGAIN) << "localhost" << 29017
        << QStringLiteral("Nicht gestartet: ") + QString::fromLocal8Bit(gai_strerror(EAI_AGAIN))
        << "Nicht gestartet: ";
}

void TFailedStartLineTest::lineNamesTheCauseWithinTheListsWidth() {
    QFETCH(std::error_code, cause);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, line);
    QFETCH(QString, mustShow);
    const std::string text =
        FailedStartText(cause, host.toStdString(), static_cast<std::uint16_t>(port));
    QCOMPARE(QString::fromStdString(text), line);

    const TLastLogLine last = ShowLastInAFullLog(text, 255);
    QVERIFY(last.Exposed);
    QVERIFY(last.RowInView);
    QVERIFY(last.Shown.endsWith(line));
    const QString visiblePart = last.Shown.left(last.Shown.size() - line.size() + mustShow.size());
    const int needed = last.Needed(visiblePart);
    QVERIFY2(needed <= last.Room, qPrintable(QStringLiteral("%1 px needed, %2 px visible: %3")
                                                 .arg(needed)
                                                 .arg(last.Room)
                                                 .arg(visiblePart)));
    QCOMPARE(last.ToolTip, last.Shown);
}

QTEST_MAIN(TFailedStartLineTest)
#include "TFailedStartLineTest.moc"
