// The event log line of a start that the system refused: its wording for each cause, and that
// cause and port or address can be read within the list's width at the window's designed size;
// and where it sends the operator for port 80.
#include "LastLogLine.h"
#include "app/core/TFailedStartText.h"
#include "http/ESocketOpenError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <netdb.h>

Q_DECLARE_METATYPE(std::error_code)
Q_DECLARE_METATYPE(TPortRightHelp)

class TFailedStartLineTest : public QObject {
    Q_OBJECT

private slots:
    void lineNamesTheCauseWithinTheListsWidth_data();
    void lineNamesTheCauseWithinTheListsWidth();
    void manualPageIsNamedWhereItIsInstalled();
};

void TFailedStartLineTest::lineNamesTheCauseWithinTheListsWidth_data() {
    QTest::addColumn<std::error_code>("cause");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<TPortRightHelp>("help");
    QTest::addColumn<QString>("line");
    // The visible part that matters: cause and port or address.
    QTest::addColumn<QString>("mustShow");
    const auto system = [](int error) { return std::error_code(error, std::generic_category()); };
    const auto resolver = [](int error) { return std::error_code(error, ResolverCategory()); };
    const TPortRightHelp readme = TPortRightHelp::Readme;
    const TPortRightHelp manual = TPortRightHelp::ManualPage;
    // The widest values each case can show.
    QTest::newRow("port in use") << system(EADDRINUSE) << "255.255.255.255" << 65535 << readme
                                 << "Port 65535 belegt: andere Service-Nr. wählen"
                                 << "Port 65535 belegt: andere Service-Nr. wählen";
    QTest::newRow("port below 1024 without the right")
        << system(EACCES) << "localhost" << 1023 << readme
        << "Kein Recht für Port 1023: siehe README, Port 80"
        << "Kein Recht für Port 1023: siehe README, Port 80";
    QTest::newRow("port 80 without the right") << system(EACCES) << "192.168.178.20" << 80 << readme
                                               << "Kein Recht für Port 80: siehe README, Port 80"
                                               << "Kein Recht für Port 80: siehe README, Port 80";
    // Installed, the manual page says how, in its section PORT 80.
    QTest::newRow("port below 1024, installed") << system(EACCES) << "localhost" << 1023 << manual
                                                << "Kein Recht für Port 1023: siehe man quorvane"
                                                << "Kein Recht für Port 1023: siehe man quorvane";
    QTest::newRow("port 80, installed") << system(EACCES) << "192.168.178.20" << 80 << manual
                                        << "Kein Recht für Port 80: siehe man quorvane"
                                        << "Kein Recht für Port 80: siehe man quorvane";
    // Only the refusal of a low port sends the operator anywhere.
    QTest::newRow("port in use, installed") << system(EADDRINUSE) << "localhost" << 80 << manual
                                            << "Port 80 belegt: andere Service-Nr. wählen"
                                            << "Port 80 belegt: andere Service-Nr. wählen";
    QTest::newRow("address not on this machine")
        << system(EADDRNOTAVAIL) << "255.255.255.255" << 29017 << readme
        << "IP 255.255.255.255 fehlt hier: andere wählen"
        << "IP 255.255.255.255 fehlt hier: andere wählen";
    QTest::newRow("name unknown") << resolver(EAI_NONAME) << "localhost" << 29017 << readme
                                  << "Name localhost unbekannt: IP-Adresse wählen"
                                  << "Name localhost unbekannt: IP-Adresse wählen";
    QTest::newRow("name without an IPv4 address")
        << resolver(EAI_NODATA) << "localhost" << 29017 << readme
        << "Name localhost unbekannt: IP-Adresse wählen"
        << "Name localhost unbekannt: IP-Adresse wählen";
    // Anything else keeps the system's text, which is as long as the system makes it.
    QTest::newRow("refused above 1023: the system's text")
        << system(EACCES) << "localhost" << 8080 << readme
        << QStringLiteral("Nicht gestartet: ") + QString::fromLocal8Bit(std::strerror(EACCES))
        << "Nicht gestartet: ";
    QTest::newRow("resolver failed: its text")
        << resolver(EAI_AGAIN) << "localhost" << 29017 << readme
        << QStringLiteral("Nicht gestartet: ") + QString::fromLocal8Bit(gai_strerror(EAI_AGAIN))
        << "Nicht gestartet: ";
}

void TFailedStartLineTest::lineNamesTheCauseWithinTheListsWidth() {
    QFETCH(std::error_code, cause);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(TPortRightHelp, help);
    QFETCH(QString, line);
    QFETCH(QString, mustShow);
    const std::string text =
        FailedStartText(cause, host.toStdString(), static_cast<std::uint16_t>(port), help);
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

// The manual page counts as installed where the package puts it beside the program, a file
// there; anything else is a program run from its build.
void TFailedStartLineTest::manualPageIsNamedWhereItIsInstalled() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const std::string programFolder = root.path().toStdString() + "/usr/lib/quorvane/";
    QVERIFY(QDir().mkpath(QString::fromStdString(programFolder)));
    QCOMPARE(PortRightHelpFor(programFolder), TPortRightHelp::Readme);
    QCOMPARE(PortRightHelpFor(""), TPortRightHelp::Readme);

    const QFileInfo manual(QString::fromStdString(InstalledManualPage(programFolder)));
    QVERIFY2(manual.absoluteFilePath().startsWith(root.path() + "/") &&
                 manual.absoluteFilePath().endsWith("/share/man/man1/quorvane.1.gz"),
             qPrintable(manual.absoluteFilePath()));
    QVERIFY(QDir().mkpath(manual.absoluteFilePath())); // a folder of that name
    QCOMPARE(PortRightHelpFor(programFolder), TPortRightHelp::Readme);
    QVERIFY(QDir().rmdir(manual.absoluteFilePath()));
    QFile page(manual.absoluteFilePath());
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    QCOMPARE(PortRightHelpFor(programFolder), TPortRightHelp::ManualPage);
}

QTEST_MAIN(TFailedStartLineTest)
#include "TFailedStartLineTest.moc"
