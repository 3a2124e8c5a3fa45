// The command line that fills "IP-Adresse" and "Service-Nr." and presses "Start".
#include "app/TStartOptions.h"

#include "LoopbackConnection.h"
#include "WindowFixture.h"

#include <QProcess>
#include <QTest>

namespace {

std::vector<std::string> ToArguments(const QStringList& list) {
    std::vector<std::string> arguments;
    for (const QString& argument : list) {
        arguments.push_back(argument.toStdString());
    }
    return arguments;
}

QString Shown(const std::optional<std::string>& value) {
    return value ? QString::fromStdString(*value) : QStringLiteral("(none)");
}

} // namespace

class TStartOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void commandLineIsReadOrRefused_data();
    void commandLineIsReadOrRefused();
    void optionsFillTheWindowAndStartServes();
    void bindChoosesAmongTheOfferedAddresses_data();
    void bindChoosesAmongTheOfferedAddresses();
    void noOptionsLeaveTheWindowAsItIs();
    void helpAndMistakesEndBeforeAnyDisplayIsOpened_data();
    void helpAndMistakesEndBeforeAnyDisplayIsOpened();
};

void TStartOptionsTest::commandLineIsReadOrRefused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode"); // -1: the program runs
    QTest::addColumn<QString>("bind");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("start");
    QTest::addColumn<QString>("message");
    const QString none = QStringLiteral("(none)");
    QTest::newRow("none") << QStringList{} << -1 << none << none << false << QString();
    QTest::newRow("all three") << QStringList{"--bind", "localhost", "--port", "80", "--start"}
                               << -1 << "localhost"
                               << "80" << true << QString();
    QTest::newRow("with equals signs")
        << QStringList{"--start", "--port=8080", "--bind=192.0.2.10"} << -1 << "192.0.2.10"
        << "8080" << true << QString();
    QTest::newRow("service name") << QStringList{"--port", "http"} << -1 << none << "http" << false
                                  << QString();
    QTest::newRow("empty port lets the system choose")
        << QStringList{"--port="} << -1 << none << "" << false << QString();
    QTest::newRow("the last one counts")
        << QStringList{"--port", "1", "--port", "2"} << -1 << none << "2" << false << QString();
    QTest::newRow("help") << QStringList{"--help"} << 0 << none << none << false
                          << "--bind ADRESSE";
    QTest::newRow("short help wins over the rest")
        << QStringList{"--start", "-h", "--nonsense"} << 0 << none << none << false
        << "Aufruf: quorvane";
    QTest::newRow("port too large")
        << QStringList{"--port", "70000"} << 2 << none << none << false
        << "quorvane: --port: „70000“ ist weder eine Portnummer von 0 bis 65535";
    QTest::newRow("negative port") << QStringList{"--port=-1"} << 2 << none << none << false
                                   << "„-1“ ist weder eine Portnummer";
    QTest::newRow("port with a blank")
        << QStringList{"--port", "80 "} << 2 << none << none << false << "„80 “ ist weder";
    QTest::newRow("port without value") << QStringList{"--start", "--port"} << 2 << none << none
                                        << false << "--port braucht eine Portnummer";
    QTest::newRow("bind without value")
        << QStringList{"--bind"} << 2 << none << none << false << "--bind braucht eine Adresse";
    QTest::newRow("empty bind") << QStringList{"--bind="} << 2 << none << none << false
                                << "--bind braucht eine Adresse";
    QTest::newRow("start with a value")
        << QStringList{"--start=yes"} << 2 << none << none << false << "--start nimmt keinen Wert";
    QTest::newRow("unknown option") << QStringList{"--verbose"} << 2 << none << none << false
                                    << "unbekannte Option „--verbose“";
    QTest::newRow("stray argument") << QStringList{"--start", "80"} << 2 << none << none << false
                                    << "unerwartetes Argument „80“";
}

void TStartOptionsTest::commandLineIsReadOrRefused() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, bind);
    QFETCH(QString, port);
    QFETCH(bool, start);
    QFETCH(QString, message);
    const TCommandLine result = ParseCommandLine(ToArguments(arguments));
    QCOMPARE(result.ExitCode.value_or(-1), exitCode);
    const QString text = QString::fromStdString(result.Message);
    QVERIFY2(text.contains(message), qPrintable(text));
    if (exitCode == 2) {
        // One line that names the mistake, one that says where to read more.
        QVERIFY2(text.endsWith(QStringLiteral("\nMehr dazu: quorvane --help\n")), qPrintable(text));
    }
    if (result.ExitCode) {
        return;
    }
    QCOMPARE(Shown(result.Options.Bind), bind);
    QCOMPARE(Shown(result.Options.Port), port);
    QCOMPARE(result.Options.Start, start);
}

void TStartOptionsTest::optionsFillTheWindowAndStartServes() {
    WindowFixture fixture;
    TStartOptions options;
    options.Bind = "localhost";
    options.Port = ""; // the system chooses a free port
    options.Start = true;
    QCOMPARE(FillStartOptions(*fixture.Window, options), std::nullopt);
    QVERIFY(!fixture.Window->TcpServer().Active());
    PressStartIfAsked(*fixture.Window, options);

    const TTcpServer& server = fixture.Window->TcpServer();
    QVERIFY(server.Active());
    QCOMPARE(server.LocalHost(), std::string("localhost"));
    QCOMPARE(fixture.LogTexts(), std::vector<std::string>{"Server gestartet"});
    LoopbackConnection client(server.BoundPort());
    QVERIFY(client.Connected());
    client.Send("GET /Crosstrainer/daten.mc HTTP/1.1\r\n\r\n");
    const std::string answer = client.ReadAll();
    QVERIFY2(answer.rfind("Trainingzeit;", 0) == 0, answer.c_str());
}

void TStartOptionsTest::bindChoosesAmongTheOfferedAddresses_data() {
    QTest::addColumn<QString>("bind");
    QTest::addColumn<int>("selected"); // -1: refused
    QTest::newRow("the host's address") << "192.0.2.10" << 0;
    QTest::newRow("localhost") << "localhost" << 1;
    QTest::newRow("not this host's") << "192.0.2.99" << -1;
    QTest::newRow("case matters") << "LOCALHOST" << -1;
    QTest::newRow("a prefix is not enough") << "192.0.2.1" << -1;
}

void TStartOptionsTest::bindChoosesAmongTheOfferedAddresses() {
    QFETCH(QString, bind);
    QFETCH(int, selected);
    WindowFixture fixture;
    fixture.Combo("CbIP")->setCurrentIndex(1);
    TStartOptions options;
    options.Bind = bind.toStdString();
    options.Port = "80";
    options.Start = true;
    const auto mistake = FillStartOptions(*fixture.Window, options);
    if (selected >= 0) {
        QCOMPARE(mistake, std::nullopt);
        QCOMPARE(fixture.Combo("CbIP")->currentIndex(), selected);
        QCOMPARE(fixture.Edit("EdPortNr")->text(), QStringLiteral("80"));
        return;
    }
    QVERIFY(mistake);
    const QString text = QString::fromStdString(*mistake);
    QVERIFY2(text.contains(QStringLiteral("„") + bind + QStringLiteral("“ ist keine Adresse")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("192.0.2.10, localhost")), qPrintable(text));
    // Refused as a whole: nothing was filled in.
    QCOMPARE(fixture.Combo("CbIP")->currentIndex(), 1);
    QCOMPARE(fixture.Edit("EdPortNr")->text(), QStringLiteral("29017"));
}

void TStartOptionsTest::noOptionsLeaveTheWindowAsItIs() {
    WindowFixture fixture;
    const TStartOptions options = ParseCommandLine({}).Options;
    QCOMPARE(FillStartOptions(*fixture.Window, options), std::nullopt);
    PressStartIfAsked(*fixture.Window, options);
    QCOMPARE(fixture.Combo("CbIP")->currentIndex(), 0);
    QCOMPARE(fixture.Edit("EdPortNr")->text(), QStringLiteral("29017"));
    QVERIFY(!fixture.Window->TcpServer().Active());
    QVERIFY(fixture.LogTexts().empty());
}

void TStartOptionsTest::helpAndMistakesEndBeforeAnyDisplayIsOpened_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("errors");
    QTest::newRow("help") << QStringList{"--help"} << 0
                          << "Beispiel: quorvane --bind localhost --port 80 --start"
                          << "";
    QTest::newRow("bad port") << QStringList{"--bind", "localhost", "--port", "80x", "--start"} << 2
                              << ""
                              << "quorvane: --port: „80x“";
    QTest::newRow("unknown option") << QStringList{"--daemon"} << 2 << ""
                                    << "quorvane: unbekannte Option „--daemon“";
}

// The real program, on a platform that needs a display where there is none: had Qt been
// reached, it would have ended with its own complaint instead.
void TStartOptionsTest::helpAndMistakesEndBeforeAnyDisplayIsOpened() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUORVANE_PROGRAM), arguments);
    QVERIFY2(program.waitForFinished(60000), qPrintable(program.errorString()));
    const QString standardOutput = QString::fromUtf8(program.readAllStandardOutput());
    const QString standardError = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == exitCode, qPrintable(standardOutput + standardError));
    QVERIFY2(standardOutput.contains(output), qPrintable(standardOutput));
    QVERIFY2(standardError.contains(errors), qPrintable(standardError));
    QVERIFY2(output.isEmpty() == standardOutput.isEmpty(), qPrintable(standardOutput));
    QVERIFY2(errors.isEmpty() == standardError.isEmpty(), qPrintable(standardError));
}

QTEST_MAIN(TStartOptionsTest)
#include "TStartOptionsTest.moc"
